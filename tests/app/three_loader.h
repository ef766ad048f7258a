#pragma once
// A planted glb file as three.js's GLTFLoader sees it: the report
// three_load.mjs prints, parsed (discarded when it is no JSON, as when the
// loader failed, which the test is told of).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "app/model_readers.h"
#include "app/run_vimble.h"

namespace vimble::testing {

inline nlohmann::json loadWithThree(const TempFolder& folder, const std::string& model) {
    const std::string out = (folder.work().parent_path() / "three.txt").string();
    const std::string command = "node '" + toolsFolder() + "/three_load.mjs' '" +
                                (folder / model).string() + "' > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string report = readFileText(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    return nlohmann::json::parse(report, nullptr, false);
}

}  // namespace vimble::testing
