#pragma once

namespace mirewind::ads {

// How a video shown by the video-ad network ended, as its result callback hears it.
enum class ShowResult { Failed, Skipped, Finished };

}  // namespace mirewind::ads
