/*
 * Each draw seeds a fresh 64-bit Mersenne Twister from the clock's tick count and maps one output
 * uniformly onto 0 to count - 1.
 */
#include "random_source.h"

#include <chrono>
#include <random>

namespace optiloom {

std::size_t ClockSeededRandom::draw(std::size_t count) {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::mt19937_64 generator(static_cast<std::mt19937_64::result_type>(ticks));
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator);
}

} // namespace optiloom
