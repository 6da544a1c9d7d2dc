/*
 * Checks the SHA-256 helper against two known digests, then holds its piecewise and file forms to
 * the one-shot result for the same bytes.
 */
#include "platform/engine/bundle/Sha256.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace mirewind::engine {
namespace {

TEST(Sha256Test, KnownDigestsOfStringsPiecesAndFiles) {
    EXPECT_EQ(Sha256::Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Sha256 pieces;
    pieces.Update("a");
    pieces.Update("bc");
    EXPECT_EQ(pieces.FinishHex(), Sha256::Hex("abc"));
    // FinishHex must leave the object ready for a new message; without that reset this digest
    // would not be that of abc alone.
    pieces.Update("abc");
    EXPECT_EQ(pieces.FinishHex(), Sha256::Hex("abc"));

    auto file =
        std::filesystem::temp_directory_path() / ("mirewind-sha-" + std::to_string(::getpid()));
    std::string big(200000, 'q');
    std::ofstream(file, std::ios::binary) << big;
    EXPECT_EQ(Sha256::FileHex(file), Sha256::Hex(big));
    std::filesystem::remove(file);
    // With the file gone, FileHex answers nullopt and puts the reason here.
    std::string error;
    EXPECT_EQ(Sha256::FileHex(file, &error), std::nullopt);
    EXPECT_NE(error, "");
}

}  // namespace
}  // namespace mirewind::engine
