// The back end of builds without a window or a renderer of their own (the node build): headless
// only, no pictures, and the preferences in a file as on the desktop.
#include <cstdio>

#include "app/Runner.h"
#include "platform/replay/FolderReplayStorage.h"
#include "platform/storage/FileStorageBackend.h"

namespace zorvi {

std::unique_ptr<Runner> MakeWindowRunner(bool) {
    return nullptr;
}

std::unique_ptr<OffscreenRenderer> MakeOffscreenRenderer(int, int, std::shared_ptr<FontLibrary>,
                                                         std::string* error, ShadowQuality) {
    if (error) *error = "this build has no renderer";
    return nullptr;
}

std::unique_ptr<StorageBackend> MakePreferenceStorage(const std::string& file) {
    return std::make_unique<FileStorageBackend>(file);
}

std::unique_ptr<ReplayStorage> MakeReplayStorage(const std::string& prefsFile) {
    return FolderReplayStorage::BesidePreferences(prefsFile);
}

void ReportFatal(const std::string& message) {
    std::fprintf(stderr, "zorvi: %s\n", message.c_str());
}

}  // namespace zorvi
