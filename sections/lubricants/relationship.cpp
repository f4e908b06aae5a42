/*
 * Supplies the one-page statement of how the magazine and the oil company are connected, opened by
 * item 16 of the lubricants menu. It tells readers to write to the address on the opening pages,
 * so that address has to remain there for the last sentence to hold.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view relationship_1[] = {
    "           You may wonder how QAV's Papertrove is tied to Oxbree. The",
    "         answer is simple: this magazine's publisher is an independent",
    "         Oxbree dealer, one of thousands across the country. We are not",
    "         employed by the company and do not speak for it. We buy Oxbree",
    "         products at dealer prices, use them ourselves and sell them to",
    "         our customers. The articles in this section are our own,",
    "         written from experience and Oxbree's published information; the",
    "         company neither paid for them nor reviewed them.",
    "           If you order through us or become a dealer with us as your",
    "         sponsor, we earn money from it, and we say so plainly.",
    "           We write about these products because we use them and believe",
    "         in them. Your questions are welcome: write to the address on",
    "         the opening pages, and we will answer every letter.",
};
// clang-format on

constexpr Page relationship_pages[] = {{relationship_1}};

}  // namespace

// Built from a one-entry page list, in the same shape as the longer articles, so the menu opens it
// with the same ShowTopic action.
const Topic relationship_topic{relationship_pages};

}  // namespace qav::lubricants
