// Test names for table rows that carry a description in a `what` member: letters and digits, the rest '_'.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace optiloom::test {

template <class Row> std::string CaseName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (const char* c = info.param.what; *c != '\0'; ++c) {
        const bool alnum = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        name += alnum ? *c : '_';
    }
    return name;
}

} // namespace optiloom::test
