// The layers of the core include one way: a folder of src/ includes its own
// folder and those below it, never one above (the frame calls the domains'
// bodies; the domains never call back into the frame).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace qinghe {
namespace {

// Each folder's layer, lowest first. The materials and the reports share one:
// both build on the ledger, and neither calls the other.
const std::map<std::string, int> kLayers = {
    {"util", 0},      {"db", 1},      {"command_body", 2}, {"ledger", 3},
    {"materials", 4}, {"reports", 4}, {"commands", 5},     {"app", 6},
};

TEST(Layers, NoFolderIncludesALayerAboveIt) {
  const std::filesystem::path src = std::filesystem::path(QINGHE_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& [folder, layer] : kLayers) {
    for (const auto& entry : std::filesystem::directory_iterator(src / folder)) {
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        constexpr std::string_view kInclude = "#include \"";
        if (!line.starts_with(kInclude)) continue;
        const std::string included = line.substr(kInclude.size(), line.find('/') - kInclude.size());
        const auto found = kLayers.find(included);
        if (found == kLayers.end()) continue;
        EXPECT_LE(found->second, layer) << entry.path().filename() << " in " << folder << ": " << line;
      }
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qinghe
