/*
 * Describes where a click chooses something: numbered spans within a row, both end columns
 * included.
 */
#pragma once

#include <vector>

namespace qav {

struct PointerTarget {
    int row;
    int first_column;
    int last_column;
    int number;
};

struct PointerTargets {
    std::vector<PointerTarget> entries;
    bool any_key = false;
};

}  // namespace qav
