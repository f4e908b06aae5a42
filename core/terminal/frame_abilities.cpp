// The writer's abilities raised while it runs: what a terminal said of itself after the first
// frame had gone out on what its description said.
#include <array>

#include "core/terminal/frame_writer.h"

namespace qav {

std::uint32_t FrameWriter::change_abilities(ScreenAbilities abilities) {
    std::array<bool, 256> used{};
    for (const Cell& c : shown_) used[c.attribute] = true;
    // An attribute is sent otherwise where its whole SGR, from nothing known, differs.
    const auto whole_sgr = [this](std::uint8_t attribute) {
        attribute_.reset();
        std::string out;
        change_attribute(attribute, out);
        return out;
    };
    std::array<std::string, 256> before;
    for (int a = 0; a < 256; ++a)
        if (used[a]) before[a] = whole_sgr(static_cast<std::uint8_t>(a));
    abilities_ = std::move(abilities);
    prices_ = SequencePrices(abilities_);
    std::array<bool, 256> recolour{};
    for (int a = 0; a < 256; ++a)
        if (used[a]) recolour[a] = whole_sgr(static_cast<std::uint8_t>(a)) != before[a];
    // The attributes in force were sent the old way.
    attribute_.reset();
    // A cell shown in an attribute sent otherwise now is noted as shown in another, so that the
    // diff paints it again, and only it, in the new way.
    std::uint32_t rows = 0;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        Cell& c = shown_[i];
        if (!recolour[c.attribute]) continue;
        c.attribute ^= 0x80;
        rows |= std::uint32_t{1} << (i / screen_columns);
    }
    return rows;
}

}  // namespace qav
