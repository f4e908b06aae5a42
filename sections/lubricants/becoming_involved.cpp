/*
 * Holds the text of a thirteen-page article on joining the dealer business and publishes it as one
 * topic. The text passes through three layers: rows of string literals form a page array, the page
 * arrays are gathered in becoming_involved_pages, and that array initializes the topic. The order
 * in becoming_involved_pages, not the order or the numbering of the arrays above it, is the order
 * handed to the topic. Several pages quote prices, kit contents and step numbers from one another,
 * so an edit to one page often calls for an edit to another.
 */
#include "sections/lubricants/articles.h"

namespace qav::lubricants {
namespace {

// clang-format off
constexpr std::string_view becoming_involved_1[] = {
    "         $$ How to Become Involved With the Oxbree Business $$           ",
    "",
    "",
    "         Whenever we talk with people about synthetic lubricants, many",
    "         of them want to know how they, too, could take part in the",
    "         Oxbree business. Some only want the products at a better price",
    "         for their own cars; others want a business of their own. This",
    "         article explains how it works, what it costs and how to begin.",
    "           Oxbree does not sell its lubricants through stores or salaried",
    "         salesmen. It sells through independent dealers: ordinary people",
    "         who use the products, believe in them and tell others about",
    "         them. A dealer is not an employee of Oxbree; he or she keeps no",
    "         fixed hours and answers to no boss but the customers.",
};
// Each literal is one row, and the comma after it is what keeps it apart from the next. Leave out
// the comma after the first row and the compiler joins two literals without complaint: the array
// then has 10 entries instead of 11, and one of them is twice as wide. The left margin of nine
// blanks, eleven where a paragraph opens, is part of the text too, so a new row must bring its
// own.
constexpr std::string_view becoming_involved_2[] = {
    "           What does a dealer do? First, a dealer uses the",
    "         products. The best salesman for synthetic oil is the man",
    "         who has run it in his own engine and watched his gas",
    "         mileage go up. Then a dealer tells people what he has",
    "         found, shows them the literature, takes their orders and",
    "         sees that the products reach them. There is no hard",
    "         selling; the products do the talking.",
    "           A dealer need not keep a stock of oil in the garage,",
    "         either. Orders can be shipped from the warehouse straight",
    "         to the customer, so the money you put in can stay small",
    "         while you learn the business.",
};
// The kit price here is repeated in step 1 of becoming_involved_12, and the two must change
// together. Later pages also count on this list of contents: the two account forms on page 5, the
// video tape on page 7, the order form on page 10, and the manual and the agreement in steps 2 and
// 2a.
constexpr std::string_view becoming_involved_3[] = {
    "           Everything begins with the dealer kit. For $39.50 you receive",
    "         the dealer manual, which explains the products, the prices and",
    "         the plan step by step; a product guide with the grade and the",
    "         use of every Oxbree oil, grease, filter and treatment; a supply",
    "         of brochures and price lists to hand out; order forms and the",
    "         forms that open retail and commercial accounts; a dealer",
    "         agreement to sign and return; and a video tape that shows the",
    "         products tested side by side against ordinary oils. The kit also",
    "         brings you a dealer number, and with it the right to buy every",
    "         Oxbree product at dealer cost from the day your agreement is",
    "         received. Many dealers find that the savings on oil for their",
    "         own cars pay for the kit within the first year.",
};
// The yearly renewal is quoted on this page alone. With the kit price from page 3, a dealer who
// stays for three years pays 39.50 + 15.00 + 15.00 = 69.50 in fees. Dealer cost at about a third
// below retail means that a case listed at $30.00 costs the dealer about $20.00; the commercial
// price on the next page is placed against these same two figures.
constexpr std::string_view becoming_involved_4[] = {
    "           The costs beyond the kit are modest. There is no",
    "         franchise fee, no quota to meet and no territory to buy. A",
    "         dealer renews each year for $15.00, and the renewal brings",
    "         the new manual and price lists. You buy products for your",
    "         own use and for resale at dealer cost, which runs about a",
    "         third below the retail price, and you set your own price to",
    "         your customers within the suggested range. If you choose to",
    "         keep a small stock on hand, so that a customer can have a",
    "         case of oil the same afternoon, that is up to you; nobody",
    "         will require you to buy more than you can sell. Nor does it",
    "         cost anything to stop; you simply let the renewal pass.",
};
// The three price levels have to keep their order: dealer cost lowest, commercial in the middle,
// retail highest. For a case at $30.00 retail and about $20.00 dealer cost, a commercial account
// pays something between the two. If the discount on page 4 changes, this page still holds as long
// as that order does.
constexpr std::string_view becoming_involved_5[] = {
    "           Your customers will fall into two kinds of accounts, and",
    "         the difference matters both to them and to you. Each kind has",
    "         its own price list and its own form, and both are found in",
    "         the kit.",
    "           A retail account serves a person who buys for his own car,",
    "         truck, boat or lawn mower. He pays the retail price and can",
    "         order through you or directly from the warehouse.",
    "           A commercial account serves a business that uses lubricants",
    "         in quantity or sells them again: a garage, a farm, a trucking",
    "         firm, a contractor with a yard full of equipment. Commercial",
    "         accounts buy at a price between dealer cost and retail, in",
    "         cases and drums, and must show a business license or resale",
    "         number to open one. Since they buy so much, a few commercial",
    "         accounts can be worth more than a hundred retail ones.",
};
// Told again in short as steps 5 to 7 of becoming_involved_12: make the list, call the people on
// it, sign up those who stay. The number fifty stands only in step 5, so the size of the list can
// change there without touching this page. The promise that phone orders are credited to the
// dealer is carried further on page 10, where the warehouse bills such customers itself.
constexpr std::string_view becoming_involved_6[] = {
    "           The place to begin is with the people you already know.",
    "         Make a list of everyone you can think of who drives:",
    "         family, friends, neighbors, the people at work and at",
    "         church. Tell them what you have found in your own car and",
    "         hand them a brochure. Most will want to try a single oil",
    "         change first, and that is fine; a customer who sees the",
    "         results will come back, and often brings a friend.",
    "           When a friend has decided to stay with Oxbree, sign him",
    "         up as a retail customer. He can then order from the",
    "         warehouse by phone at any time, and every order he places",
    "         is credited to you for as long as he keeps buying, whether",
    "         or not you ever speak to him about it again.",
};
// Matches step 8 of the summary. The video tape it tells the dealer to bring is the one listed in
// the kit on page 3, so taking it out of the kit would leave this page pointing at nothing.
constexpr std::string_view becoming_involved_7[] = {
    "           Garages and service stations are the next step, and",
    "         often the most rewarding. A shop owner who puts synthetic",
    "         oil in his customers' cars earns more on each oil change,",
    "         and the goodwill of customers whose engines run cleaner.",
    "         Call on the garages, quick-lube shops, auto parts stores",
    "         and farm supply dealers near you; bring the video tape and",
    "         offer to change the oil in the owner's own truck.",
    "           Do not be discouraged if the first answer is no. Many",
    "         shop owners have been told about miracle oils before;",
    "         leave your card and come back in a month, after a few more",
    "         customers have asked for synthetics.",
};
// Matches step 9 of the summary. "Several times as long" is left without a figure here; the
// intervals are in change_oil_less.cpp, where 25,000 miles against 3,000 comes to a little over
// eight times. The empty entry between the paragraphs is an element of the array like the others,
// so this page counts 10 rows, not 9.
constexpr std::string_view becoming_involved_8[] = {
    "           Fleets are the largest accounts of all. A trucking",
    "         company, a school district, a taxi firm, a delivery",
    "         service or a county road department may run dozens or",
    "         hundreds of engines, and every one of them needs its oil",
    "         changed.",
    "",
    "           Here the selling point is money. Synthetic oil lasts",
    "         several times as long between changes, so a fleet buys",
    "         less oil, pays for less labor and keeps its vehicles on",
    "         the road instead of in the shop.",
};
// Matches step 10 of the summary. The bonus comes on top of the dealer's own sales profit and is
// figured on products, so a new dealer who buys a kit and nothing more brings his sponsor no
// bonus. Pages 10 and 13 rely on both points, one with the monthly statement and the other with
// its account of what a dealer earns.
constexpr std::string_view becoming_involved_9[] = {
    "           Sooner or later some of your customers will ask how they,",
    "         too, can become dealers. Oxbree encourages this. When you",
    "         sponsor a new dealer, he orders his kit through you, and",
    "         from then on you earn a bonus on what he buys, besides the",
    "         profit on your own sales. As your dealers sponsor dealers",
    "         of their own, you earn on their volume too.",
    "           The bonus is paid by check each month and is figured on",
    "         the total volume of your group, several levels down. The",
    "         dealer manual sets out the schedule in full, level by",
    "         level, with examples.",
    "           Recruiting is not required, and no one earns anything on",
    "         a kit alone: bonuses are paid only on products sold and",
    "         used. It is the products, not the sign-ups, that build the",
    "         business.",
};
// Covers both ways an order can travel, through the dealer or directly from the customer to the
// warehouse, and so completes what pages 2, 5 and 6 say about shipping and direct orders. The
// statement in the last rows lists the bonus explained on page 9, which is why this page comes
// after it.
constexpr std::string_view becoming_involved_10[] = {
    "           Ordering is simple. You may call the toll-free order line,",
    "         mail the order form from your kit, or fax it at any hour.",
    "         Pay by check, money order or credit card. Orders are shipped",
    "         from regional warehouses, usually within two working days,",
    "         and most reach you within a week by parcel service; drums",
    "         and commercial orders go by truck freight. You can have an",
    "         order shipped to your own address or straight to your",
    "         customer, with your name on the packing slip.",
    "           Retail customers who order directly are billed and shipped",
    "         by the warehouse as well, so there is no money for you to",
    "         collect and no package for you to carry. Each month you",
    "         receive a statement of every order placed by you, by your",
    "         customers and by your group, and of the bonus that each one",
    "         has earned you.",
};
// The shortest page, at 7 rows, where the longest has 19. The array takes its length from its
// initializer, so a short page needs no empty rows to fill it up. The telephone line, the
// newsletter and the meetings come back together in step 11 of the summary.
constexpr std::string_view becoming_involved_11[] = {
    "           You are not left to learn all this alone. Oxbree keeps a",
    "         toll-free line for dealers, with people who can answer",
    "         technical questions about any product and any engine. A",
    "         monthly newsletter brings price changes and the stories of",
    "         successful dealers. Regional training meetings are held all",
    "         year, and your sponsor will help you with your first calls.",
    "         The company also sells signs and display racks at cost.",
};
// The step numbers are aligned by hand: nine blanks before a single digit and eight before 2a, 10
// and 11, which puts the periods in one column. The rows that continue step 11 begin with twelve
// blanks, to stand under its text. Steps 1 and 11 take three rows each and the ten between them
// one each, which with the heading, the empty row and the note in parentheses makes 19. Page 13
// refers to step 1 by number, so renumbering the steps reaches beyond this page.
constexpr std::string_view becoming_involved_12[] = {
    "         Here, in short, are the steps to become an Oxbree dealer:",
    "",
    "         1. Send $39.50 payable to H. J. Whitcomb",
    "                                   1418 Tanager Drive",
    "                                                Quillsby, MO 65017",
    "         (When your kit arrives, take these steps in order:)",
    "         2. Read the dealer manual from cover to cover.",
    "        2a. Sign the dealer agreement and mail it back.",
    "         3. Put Oxbree synthetic oil in your own car.",
    "         4. Order your first products at dealer cost.",
    "         5. List fifty friends, relatives and co-workers.",
    "         6. Call each one and tell them what Oxbree did for you.",
    "         7. Sign up those who stay as retail customers.",
    "         8. Call on garages and parts stores near you.",
    "         9. Approach fleets: truckers, farms, contractors.",
    "        10. Show the dealer plan to those who ask about it.",
    "        11. Call the dealer line whenever you have a question,",
    "            read every newsletter, and go to the meetings;",
    "            the dealers who succeed keep learning.",
};
// Sends the reader back to the address in step 1 of becoming_involved_12, so it has to come after
// that page, and the address has to stay in that step. Its two sources of income, own sales and
// the group's bonus, are those of page 9.
constexpr std::string_view becoming_involved_13[] = {
    "         None of this will make anyone rich overnight, and we",
    "         would not want a reader to think so. A dealer earns what",
    "         his work earns: the profit on his own sales and the bonus",
    "         on his group's. But the products are good, the cost of",
    "         starting is small, and the work fits into your evenings.",
    "",
    "           If you have questions before you order a kit, write to",
    "         the address in step 1 and ask for the free dealer",
    "         brochure, which answers the questions most often asked.",
    "         Either way, we wish you good luck, and we would like to",
    "         hear how you are doing.",
};
// clang-format on

constexpr Page becoming_involved_pages[] = {
    {becoming_involved_1}, {becoming_involved_2},  {becoming_involved_3},  {becoming_involved_4},
    {becoming_involved_5}, {becoming_involved_6},  {becoming_involved_7},  {becoming_involved_8},
    {becoming_involved_9}, {becoming_involved_10}, {becoming_involved_11}, {becoming_involved_12},
    {becoming_involved_13}};

}  // namespace

// Stands outside the unnamed namespace because other sources refer to it by name. A const object
// at namespace scope is private to its source file unless it was declared extern first; the
// declaration in articles.h does that, so without the include this would still compile but
// references from elsewhere would not link. A page array left out of becoming_involved_pages would
// likewise compile and be missing from the topic.
const Topic becoming_involved_topic{becoming_involved_pages};

}  // namespace qav::lubricants
