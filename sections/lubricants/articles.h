/*
 * Declares the article topics that the lubricants sources define one by one, so that a menu can
 * refer to them without seeing their pages. The numbers in the comments skip 6 and 15, which have
 * no topic here.
 */
#pragma once

#include "framework/page.h"

namespace qav::lubricants {

// The articles of the lubricants menu, by menu number.
extern const Topic history_of_synthetics_topic;  // 1
extern const Topic use_less_gas_topic;           // 2
extern const Topic grease_topic;                 // 3
extern const Topic more_than_oil_topic;          // 4
extern const Topic not_in_oil_business_topic;    // 5
extern const Topic hot_weather_topic;            // 7
extern const Topic becoming_involved_topic;      // 8
extern const Topic change_oil_less_topic;        // 9
// The last page of change_oil_less_topic calls this the next article, so 9 and 10 must stay
// neighbors.
extern const Topic better_oil_filters_topic;     // 10
extern const Topic lifetime_air_filters_topic;   // 11
extern const Topic history_of_oxbree_topic;      // 12
extern const Topic two_cycle_oil_topic;          // 13
extern const Topic engine_flush_topic;           // 14
extern const Topic relationship_topic;           // 16

}  // namespace qav::lubricants
