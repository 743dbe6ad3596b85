// The pseudo-random draws of the banner and the footer links.
#pragma once

#include <cstddef>

namespace optiloom {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // An index drawn uniformly from 0 to count - 1; count is at least 1.
    virtual std::size_t draw(std::size_t count) = 0;
};

// Re-seeds itself from the high-resolution clock before each draw; the draws need not be reproducible.
class ClockSeededRandom : public RandomSource {
public:
    std::size_t draw(std::size_t count) override;
};

} // namespace optiloom
