#pragma once

namespace mirewind {

// The mirewind program: parses the command line and runs the chosen subcommand.
int RunCli(int argc, char** argv);

}  // namespace mirewind
