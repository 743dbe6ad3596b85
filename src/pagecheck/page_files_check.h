// The page check's findings on the files a page travels with: its picture's description, files the texts refer
// to that are not published with the page, the weight a phone loads, the share card's address, and pictures that
// cannot be read. Part of the page check (CheckPage); kept in a room of its own.
#pragma once

#include "compose/page_set.h"
#include "pagecheck/page_check.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <string_view>
#include <vector>

namespace optiloom {

// What a phone on a slow mobile connection loads in about two and a half seconds (1.6 Mbit/s, as the web's
// audits simulate it): the page and the files it loads itself, pictures included, beyond this are a finding.
inline constexpr std::size_t kMobilePageBudget = 500 * 1024;

// The page-broken finding on step 5 for the picture input key ("Picture", "CardPicture", "Icon") that cannot be
// read or prepared: why (the error's message), and that Finish stops at it.
PageFinding UnreadablePictureFinding(const std::exception& error, std::string_view key);

// The picture inputs (Picture, CardPicture, Icon) whose file cannot be read as a picture, relative paths read from
// base: one page-broken finding each on step 5, with the reason, for Finish stops at them.
std::vector<PageFinding> UnreadablePictureFindings(const TPageSettings& settings, const std::filesystem::path& base);

// The findings on the page and its files: page is the page file's bytes; set its page set (the page and the files
// beside it) when it was made, else null and the page is taken to travel alone.
void CheckPageFiles(std::string_view page, const PageSet* set, const TPageSettings& settings,
                    std::vector<PageFinding>& out);

} // namespace optiloom
