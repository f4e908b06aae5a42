/*
 * Builds the seven-page article behind item 7 of the lubricants menu. The pages are separate
 * arrays because their lengths differ, from two lines to seventeen; they are joined in one list,
 * and the Topic built from that list is what the menu points to. The text is a single argument:
 * pages two to four take thinning, evaporation and oxidation in turn, five and six carry it to
 * hard driving and air-cooled engines, and the last sends the reader to a dealer. Moving a page
 * therefore means rewording its neighbors.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view hot_weather_1[] = {
    "           When the summer sun drives the temperature past ninety",
    "         degrees, the oil in your engine has the hardest job of the",
    "         year. Heat thins it, heat boils off its lighter parts, and",
    "         heat speeds up the chemical breakdown that turns good oil",
    "         into varnish and sludge. Everything an engine suffers in July",
    "         it suffers through its oil.",
    "           This article explains what happens inside a hot engine, why",
    "         an ordinary petroleum oil gives way under that load, and how",
    "         Oxbree synthetic oil keeps on protecting long after the",
    "         mineral oils have quit.",
};
// Must come before the evaporation page, which refers back to the light molecules introduced here.
// In the 10W-40 example only the second number drops, to 10W-30, because that number grades the
// oil when hot, and it is the hot thickness that suffers when the polymer chains are cut.
constexpr std::string_view hot_weather_2[] = {
    "           Start with the thickness of the oil, what the engineers call",
    "         viscosity. An oil film protects only while it is thick enough to",
    "         keep metal from touching metal. Crude oil is a mixture of",
    "         molecules of every size and shape, and the small, light ones thin",
    "         out quickly as the temperature climbs. To slow this thinning, the",
    "         refiner blends in polymer additives called viscosity improvers.",
    "         They work well when new, but the shearing of the oil between",
    "         gears, bearings and piston rings chops their long chains into",
    "         short ones. After a few thousand hot miles, a 10W-40 oil may",
    "         perform no better than a 10W-30. Oxbree is built from synthesized",
    "         base stocks in which every molecule is made to the same size and",
    "         shape. It needs far less of the polymer additive, so there is",
    "         little to shear away, and it thins less in the heat: at",
    "         250 degrees it still keeps a strong film where a mineral oil",
    "         may not. The film stays whole, and the engine stays quiet.",
};
// "Second enemy" and "those same light molecules" both lean on the page before. Temperatures in
// this article are in Fahrenheit, so the 480 degrees of the test is about 249 Celsius. Losing a
// fifth of the weight means that 100 grams of oil would end the hour as 80.
constexpr std::string_view hot_weather_3[] = {
    "           The second enemy is evaporation. Those same light molecules",
    "         in a petroleum oil do not just thin out in the heat; they boil",
    "         off. In a hot engine they leave as vapor through the crankcase",
    "         ventilation system, and the oil that stays behind is thicker,",
    "         dirtier and smaller in quantity. That is a good part of",
    "         the reason an engine needs more oil added between changes",
    "         in the summer. A standard test used throughout the",
    "         industry holds an oil at 480 degrees for an hour and",
    "         weighs what is left. A typical mineral 10W-30 can lose a",
    "         fifth of its weight or more in such a test. Oxbree loses",
    "         only a few percent, because its base stocks are made",
    "         without the light ends that boil away. You add less oil",
    "         between changes, you send less vapor into the intake to",
    "         foul the spark plugs and valves, and the oil in the pan",
    "         stays the oil you paid for.",
};
// Eighteen Fahrenheit degrees is a step of ten Celsius, and the rate doubles at each step: oil at
// 286 degrees is two steps above oil at 250 and so oxidizes about four times as fast. The last
// sentence answers the harms listed earlier, with rings, passages and turbo bearings in the same
// order, so a change to one list needs a change to the other.
constexpr std::string_view hot_weather_4[] = {
    "           The third enemy, and the one that does the most harm, is",
    "         oxidation. Oil combines with oxygen much as iron rusts, and the rate",
    "         of that reaction roughly doubles with every eighteen degrees of",
    "         added heat. Oxidized oil grows thick and acid. It lays down varnish",
    "         on the pistons, gums the piston rings into their grooves, and",
    "         settles in the pan and valve covers as a black sludge that blocks",
    "         the oil passages it was meant to flow through. The turbocharger",
    "         suffers most of all. Its shaft spins at over one hundred thousand",
    "         revolutions a minute, bathed in oil at temperatures that can pass",
    "         400 degrees, and when a hot engine is shut off, the oil left",
    "         standing in the turbo bearings bakes into hard carbon. Mechanics",
    "         call it coking, and it ruins many turbochargers before their time.",
    "         Oxbree's base stocks are free of the wax and the unstable",
    "         hydrocarbons found in crude oil, the parts of a mineral oil that",
    "         break down first. Blended with inhibitors, Oxbree resists breakdown",
    "         at temperatures where a petroleum oil turns to tar, so the rings",
    "         stay free, the passages stay open and the turbo bearings stay clean.",
};
constexpr std::string_view hot_weather_5[] = {
    "           Hot weather is not only a matter of the thermometer. Pulling a",
    "         camper over a mountain pass, sitting in stop-and-go traffic with the",
    "         air conditioner running, or hauling a full load of hay on a July",
    "         afternoon can drive oil temperatures to 275 degrees and beyond, even",
    "         in a car whose temperature gauge never leaves the middle. These are",
    "         the conditions the owner's manual calls severe service.",
    "           Most drivers, it turns out, drive in severe service more than half",
    "         the time. Oxbree gives them a wide margin of safety. Its flash point",
    "         is well above that of ordinary mineral oils, it keeps a strong film",
    "         at the highest temperatures any passenger car or light truck engine",
    "         will reach, and it carries heat away from the pistons and bearings",
    "         better, which counts most when the engine is working its hardest on a",
    "         hot day with a full load.",
};
// The temperatures climb through the article, from 250 degrees on page two to 275 on page five and
// 300 here, which is why this case comes last. The empty string separates it from the closing
// appeal, which speaks to owners of cars and trucks as well.
constexpr std::string_view hot_weather_6[] = {
    "           Air-cooled engines have it worse still. An air-cooled motorcycle,",
    "         a riding mower or an older car built the same way has no radiator",
    "         to carry off the heat; the oil itself does much of the cooling, and",
    "         it can run at 300 degrees on a summer day. For these engines a",
    "         synthetic is not a luxury but the best insurance an owner can buy.",
    "",
    "           The cost of an oil change is small next to the cost of a rebuilt",
    "         engine or a new turbocharger. If your car, truck or motorcycle works",
    "         hard in the heat, give it the oil that was made for the heat, and",
    "         switch to Oxbree before summer arrives.",
};
// Sends the reader to another article by its menu title, so this wording has to follow item 8 of
// the menu if that is ever renamed.
constexpr std::string_view hot_weather_7[] = {
    "           Ask your Oxbree dealer which grade your engine needs.",
    "         If you would like to be a dealer, read Becoming Involved.",
};
// clang-format on

constexpr Page hot_weather_pages[] = {{hot_weather_1}, {hot_weather_2}, {hot_weather_3},
                                      {hot_weather_4}, {hot_weather_5}, {hot_weather_6},
                                      {hot_weather_7}};

}  // namespace

// A const object at namespace scope is private to its file unless it has already been declared
// extern, so the included header must stay for the menu to find this one.
const Topic hot_weather_topic{hot_weather_pages};

}  // namespace qav::lubricants
