/*
 * Presents sound-alike words as a topic of fifty-three short pages: an introduction, then lists of
 * spellings with their meanings, broken up now and then by a sentence or a little story that uses
 * the words in place. The lines of a page form an array, the arrays are wrapped as Pages in one
 * long list, and the Topic at the end is built from that list. A new page needs both an array and
 * an entry in the list; an array left out of the list still compiles but never becomes part of the
 * topic. Entry n names the array numbered n, which makes a skipped or doubled page easy to spot.
 */
#include "sections/wordplay/topics.h"

namespace qav::wordplay {
namespace {

// One group of sound-alike words per page, so that the reader meets them one at a time.

// clang-format off
constexpr std::string_view homonyms_1[] = {
    "                 Homynyms (Words that sound the same)",
    "",
    "                 Homonyms are words that sound alike but",
    "                 are spelled differently. Here are a few",
    "                 of our favorites, one to each page.",
    "",
};
// Sets the pattern for the list pages: a margin of seventeen blanks inside the quotes, the word, a
// dash and a short meaning. The commas between strings matter, since two literals without one are
// joined by the compiler into a single long line.
constexpr std::string_view homonyms_2[] = {
    "                 right - correct, or the opposite of left",
    "                 write - to put words on paper",
    "                 rite - a solemn ceremony",
    "                 wright - a maker, as in shipwright",
};
constexpr std::string_view homonyms_3[] = {
    "                 weak - not strong",
    "                 week - seven days",
};
constexpr std::string_view homonyms_4[] = {
    "                 pair - two of a kind",
    "                 pear - a sweet fruit",
    "                 pare - to peel or trim",
};
constexpr std::string_view homonyms_5[] = {
    "                 hair - what grows on your head",
    "                 hare - a swift cousin of the rabbit",
};
constexpr std::string_view homonyms_6[] = {
    "                 dear - loved, or costly",
    "                 deer - an animal of the woods",
};
constexpr std::string_view homonyms_7[] = {
    "                 sun - the star that warms the earth",
    "                 son - a parent's boy",
};
constexpr std::string_view homonyms_8[] = {
    "                 steal - to take what is not yours",
    "                 steel - a strong metal made from iron",
};
constexpr std::string_view homonyms_9[] = {
    "                 tail - what a happy dog wags",
    "                 tale - a story",
};
constexpr std::string_view homonyms_10[] = {
    "                 sale - a bargain, or the act of selling",
    "                 sail - the cloth that catches the wind",
};
constexpr std::string_view homonyms_11[] = {
    "                 berry - a small, juicy fruit",
    "                 bury - to put in the ground",
};
constexpr std::string_view homonyms_12[] = {
    "                 morning - the start of the day",
    "                 mourning - grief for one who has died",
};
// The meanings avoid the words being explained, so "two" is given as one more than one.
constexpr std::string_view homonyms_13[] = {
    "                 to - toward",
    "                 too - also, or more than enough",
    "                 two - one more than one",
};
constexpr std::string_view homonyms_14[] = {
    "                 flour - ground grain for baking",
    "                 flower - the bloom of a plant",
};
constexpr std::string_view homonyms_15[] = {
    "                 mail - letters and parcels",
    "                 male - a man or a boy",
};
// The apostrophe needs no backslash, because the literal is enclosed in double quotes.
constexpr std::string_view homonyms_16[] = {
    "                 there - in that place",
    "                 their - belonging to them",
    "                 they're - they are",
};
// A spelling with two meanings keeps both on its own line, joined by "or", so the page has as many
// lines as it has spellings: two here, although four meanings are given.
constexpr std::string_view homonyms_17[] = {
    "                 plain - simple, or a flat stretch of land",
    "                 plane - an aircraft, or a carpenter's tool",
};
constexpr std::string_view homonyms_18[] = {
    "                 brake - what stops a car",
    "                 break - to smash, or a short rest",
};
constexpr std::string_view homonyms_19[] = {
    "                 allowed - permitted",
    "                 aloud - spoken so that others can hear",
};
constexpr std::string_view homonyms_20[] = {
    "                 patience - the gift of waiting calmly",
    "                 patients - people in a doctor's care",
};
constexpr std::string_view homonyms_21[] = {
    "                 medal - an award for a winner",
    "                 meddle - to poke into the affairs of others",
};
constexpr std::string_view homonyms_22[] = {
    "                 pedal - a lever pushed by the foot",
    "                 peddle - to sell from door to door",
};
constexpr std::string_view homonyms_23[] = {
    "                 ceiling - the top of a room",
    "                 sealing - closing up tight",
};
constexpr std::string_view homonyms_24[] = {
    "                 billed - charged for something",
    "                 build - to put together",
};
constexpr std::string_view homonyms_25[] = {
    "                 boarder - a lodger who pays for meals",
    "                 border - the edge of a country",
};
constexpr std::string_view homonyms_26[] = {
    "                 council - a group that makes decisions",
    "                 counsel - advice, or to give it",
};
constexpr std::string_view homonyms_27[] = {
    "                 by - near, or beside",
    "                 buy - to pay for",
    "                 bye - short for goodbye",
};
constexpr std::string_view homonyms_28[] = {
    "                 hangar - a shed for airplanes",
    "                 hanger - what holds your coat in the closet",
};
// With its margin of 17 blanks, the third line comes to 75 characters, the longest in this topic.
// Keep that in mind before lengthening a meaning.
constexpr std::string_view homonyms_29[] = {
    "                 vain - too proud of one's looks",
    "                 vein - a vessel that carries blood back to the heart",
    "                 vane - the arrow on the barn roof that turns with the wind",
};
// A story instead of a list: the reader is left to find sent, scent and cent in it. An edit to the
// wording has to keep all three, or the page loses its point.
constexpr std::string_view homonyms_30[] = {
    "                 My grandmother sent me a letter every spring, and each",
    "                 one carried the scent of the lilacs by her porch. She",
    "                 always tucked a shiny new cent inside, 'for luck.' I keep",
    "                 those pennies in a jar, and on some days the jar still",
    "                 seems to smell of lilacs.",
};
// One sentence does the work of a list here, with knight and night as the pair.
constexpr std::string_view homonyms_31[] = {
    "The knight rode away in the night.",
};
constexpr std::string_view homonyms_32[] = {
    "                 side - the left or right part",
    "                 sighed - let out a long, deep breath",
};
constexpr std::string_view homonyms_33[] = {
    "                 mist - a fine, light fog",
    "                 missed - did not catch, or longed for",
};
// Hoarse and horse are the pair, and the sentence gives enough sense to tell them apart without
// definitions.
constexpr std::string_view homonyms_34[] = {
    "                 The hoarse cowboy sang softly to his horse.",
};
constexpr std::string_view homonyms_35[] = {
    "                 passed - went by, or got through a test",
    "                 past - the days that are over",
};
constexpr std::string_view homonyms_36[] = {
    "                 tide - the rise and fall of the sea",
    "                 tied - fastened with string",
};
constexpr std::string_view homonyms_37[] = {
    "                 bored - weary and restless",
    "                 board - a flat plank of wood",
};
constexpr std::string_view homonyms_38[] = {
    "                 hole - an opening or a pit",
    "                 whole - all of it",
};
// The pair is colonel and kernel, whose spellings differ far more than their sound. The margin is
// nine blanks instead of seventeen: the sentence has 62 characters, so it ends at 71 here and
// would end at 79 with the wider margin.
constexpr std::string_view homonyms_39[] = {
    "         The colonel found a kernel of popcorn in the cuff of his coat.",
};
// The pair is not and knot; "untie" is there only to give the knot its meaning.
constexpr std::string_view homonyms_40[] = {
    "                 The sailor could not untie the knot.",
};
// Bear and bare are the pair, so both words must survive a change to the sentence.
constexpr std::string_view homonyms_41[] = {
    "                 The little bear slept under a bare tree.",
};
constexpr std::string_view homonyms_42[] = {
    "                 rain - water falling from the clouds",
    "                 reign - the rule of a king or queen",
    "                 rein - the strap a rider uses to steer",
};
constexpr std::string_view homonyms_43[] = {
    "                 principal - the head of a school",
    "                 principle - a rule or a belief",
};
constexpr std::string_view homonyms_44[] = {
    "                 stationary - standing still",
    "                 stationery - writing paper and envelopes",
};
constexpr std::string_view homonyms_45[] = {
    "                 complement - something that completes",
    "                 compliment - a kind word of praise",
};
constexpr std::string_view homonyms_46[] = {
    "                 bread - a loaf from the oven",
    "                 bred - raised, as cattle are",
};
constexpr std::string_view homonyms_47[] = {
    "                 cereal - grain, or a breakfast food",
    "                 serial - a story told in parts",
};
// Has four spellings, as the page for right does; the other lists have two or three. Carat and
// karat are kept apart by what they measure, the weight of gems and the purity of gold.
constexpr std::string_view homonyms_48[] = {
    "                 carat - a unit of weight for gems",
    "                 caret - a mark that shows where to insert",
    "                 carrot - an orange root vegetable",
    "                 karat - a measure of the purity of gold",
};
constexpr std::string_view homonyms_49[] = {
    "                 chili - a hot pepper, or a spicy stew",
    "                 chilly - rather cold",
};
constexpr std::string_view homonyms_50[] = {
    "                 My cousin was married on a little isle off the coast of",
    "                 Maine, and her aisle was a path of sand between long",
    "                 lines of folding chairs while the wind kept snatching at",
    "                 the minister's hat. 'I'll never forget this day,' she",
    "                 told us afterward, shaking the sand from her white shoes.",
};
constexpr std::string_view homonyms_51[] = {
    "                 cite - to quote as proof",
    "                 site - the place where something is",
    "                 sight - the power of seeing",
};
constexpr std::string_view homonyms_52[] = {
    "                 threw - tossed",
    "                 through - in one side and out the other",
};
// The match is between a singular and a plural, tax and tacks, so the second meaning is worded for
// more than one nail.
constexpr std::string_view homonyms_53[] = {
    "                 tax - money paid to the government",
    "                 tacks - short nails with flat heads",
};
// clang-format on

constexpr Page homonyms_pages[] = {
    {homonyms_1},  {homonyms_2},  {homonyms_3},  {homonyms_4},  {homonyms_5},  {homonyms_6},
    {homonyms_7},  {homonyms_8},  {homonyms_9},  {homonyms_10}, {homonyms_11}, {homonyms_12},
    {homonyms_13}, {homonyms_14}, {homonyms_15}, {homonyms_16}, {homonyms_17}, {homonyms_18},
    {homonyms_19}, {homonyms_20}, {homonyms_21}, {homonyms_22}, {homonyms_23}, {homonyms_24},
    {homonyms_25}, {homonyms_26}, {homonyms_27}, {homonyms_28}, {homonyms_29}, {homonyms_30},
    {homonyms_31}, {homonyms_32}, {homonyms_33}, {homonyms_34}, {homonyms_35}, {homonyms_36},
    {homonyms_37}, {homonyms_38}, {homonyms_39}, {homonyms_40}, {homonyms_41}, {homonyms_42},
    {homonyms_43}, {homonyms_44}, {homonyms_45}, {homonyms_46}, {homonyms_47}, {homonyms_48},
    {homonyms_49}, {homonyms_50}, {homonyms_51}, {homonyms_52}, {homonyms_53},
};

}  // namespace

// The fifty-three arrays and their list stay private to this file, and this is the one name that
// other code can use, through the declaration in the included header.
const Topic homonyms_topic{homonyms_pages};

}  // namespace qav::wordplay
