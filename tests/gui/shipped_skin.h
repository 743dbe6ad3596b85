// Brands a test's application folder with one of the skins Optiloom ships, as a distributor would.
#pragma once

#include "branding/skin_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace optiloom::test {

// Writes dbconfig.dat and the packed skin NAME (skins/NAME.skin.txt); an empty name leaves the default look.
inline void UseShippedSkin(TempDir& dir, const std::string& name) {
    if (name.empty()) {
        return;
    }
    std::ifstream file(std::string(OPTILOOM_SKINS_DIR) + "/" + name + ".skin.txt", std::ios::binary);
    ASSERT_TRUE(file) << name;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    dir.write("dbconfig.dat", "[settings]\r\n");
    dir.write("dbskin.dat", PackSkin(ParseSkinText(text)));
}

} // namespace optiloom::test
