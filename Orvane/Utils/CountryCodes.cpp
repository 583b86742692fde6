/*
 * Resolves calling codes to countries and cuts phone numbers at their calling code. The listed
 * pairs are folded into one table on first use, which keeps the listing order in a vector and
 * finds a code's position through a hash index. Exact lookups go straight to the index, while a
 * number is matched by probing the index with ever shorter prefixes; the split builds on that
 * match. The table does not change once built, so references into it stay valid until the
 * program's static objects are destroyed.
 */
#include "Orvane/Utils/CountryCodes.h"

#include <algorithm>
#include <unordered_map>

namespace orvane::CountryCodes {

namespace {

// The pairs as listed; where a code occurs again, the later country replaces the earlier one.
constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
    {"+1", "CA"},       {"+1", "US"},       {"+1-242", "BS"},   {"+1-246", "BB"}, {"+1-264", "AI"},
    {"+1-268", "AG"},   {"+1-284", "VG"},   {"+1-340", "VI"},   {"+1-345", "KY"}, {"+1-441", "BM"},
    {"+1-473", "GD"},   {"+1-649", "TC"},   {"+1-664", "MS"},   {"+1-670", "MP"}, {"+1-671", "GU"},
    {"+1-684", "AS"},   {"+1-758", "LC"},   {"+1-767", "DM"},   {"+1-784", "VC"}, {"+1-787", "PR"},
    {"+1-809", "DO"},   {"+1-829", "DO"},   {"+1-868", "TT"},   {"+1-869", "KN"}, {"+1-876", "JM"},
    {"+1-939", "PR"},   {"+20", "EG"},      {"+211", "SS"},     {"+212", "EH"},   {"+212", "MA"},
    {"+213", "DZ"},     {"+216", "TN"},     {"+218", "LY"},     {"+220", "GM"},   {"+221", "SN"},
    {"+222", "MR"},     {"+223", "ML"},     {"+224", "GN"},     {"+225", "CI"},   {"+226", "BF"},
    {"+227", "NE"},     {"+228", "TG"},     {"+229", "BJ"},     {"+230", "MU"},   {"+231", "LR"},
    {"+232", "SL"},     {"+233", "GH"},     {"+234", "NG"},     {"+235", "TD"},   {"+236", "CF"},
    {"+237", "CM"},     {"+238", "CV"},     {"+239", "ST"},     {"+240", "GQ"},   {"+241", "GA"},
    {"+242", "CG"},     {"+243", "CD"},     {"+244", "AO"},     {"+245", "GW"},   {"+246", "IO"},
    {"+248", "SC"},     {"+249", "SD"},     {"+250", "RW"},     {"+251", "ET"},   {"+252", "SO"},
    {"+253", "DJ"},     {"+254", "KE"},     {"+255", "TZ"},     {"+256", "UG"},   {"+257", "BI"},
    {"+258", "MZ"},     {"+260", "ZM"},     {"+261", "MG"},     {"+262", "RE"},   {"+262", "YT"},
    {"+263", "ZW"},     {"+264", "NA"},     {"+265", "MW"},     {"+266", "LS"},   {"+267", "BW"},
    {"+268", "SZ"},     {"+269", "KM"},     {"+27", "ZA"},      {"+290", "SH"},   {"+291", "ER"},
    {"+297", "AW"},     {"+298", "FO"},     {"+299", "GL"},     {"+30", "GR"},    {"+31", "NL"},
    {"+32", "BE"},      {"+33", "FR"},      {"+34", "ES"},      {"+350", "GI"},   {"+351", "PT"},
    {"+352", "LU"},     {"+353", "IE"},     {"+354", "IS"},     {"+355", "AL"},   {"+356", "MT"},
    {"+357", "CY"},     {"+358", "FI"},     {"+358-18", "AX"},  {"+359", "BG"},   {"+36", "HU"},
    {"+370", "LT"},     {"+371", "LV"},     {"+372", "EE"},     {"+373", "MD"},   {"+374", "AM"},
    {"+375", "BY"},     {"+376", "AD"},     {"+377", "MC"},     {"+378", "SM"},   {"+379", "VA"},
    {"+380", "UA"},     {"+381", "RS"},     {"+382", "ME"},     {"+385", "HR"},   {"+386", "SI"},
    {"+387", "BA"},     {"+389", "MK"},     {"+39", "IT"},      {"+40", "RO"},    {"+41", "CH"},
    {"+420", "CZ"},     {"+421", "SK"},     {"+423", "LI"},     {"+43", "AT"},    {"+44", "GB"},
    {"+44-1481", "GG"}, {"+44-1534", "JE"}, {"+44-1624", "IM"}, {"+45", "DK"},    {"+46", "SE"},
    {"+47", "NO"},      {"+47", "SJ"},      {"+48", "PL"},      {"+49", "DE"},    {"+500", "FK"},
    {"+501", "BZ"},     {"+502", "GT"},     {"+503", "SV"},     {"+504", "HN"},   {"+505", "NI"},
    {"+506", "CR"},     {"+507", "PA"},     {"+508", "PM"},     {"+509", "HT"},   {"+51", "PE"},
    {"+52", "MX"},      {"+53", "CU"},      {"+54", "AR"},      {"+55", "BR"},    {"+56", "CL"},
    {"+57", "CO"},      {"+58", "VE"},      {"+590", "BL"},     {"+590", "GP"},   {"+590", "MF"},
    {"+591", "BO"},     {"+592", "GY"},     {"+593", "EC"},     {"+594", "GF"},   {"+595", "PY"},
    {"+596", "MQ"},     {"+597", "SR"},     {"+598", "UY"},     {"+599", "BQ"},   {"+599", "CW"},
    {"+599", "SX"},     {"+60", "MY"},      {"+61", "AU"},      {"+61", "CC"},    {"+61", "CX"},
    {"+62", "ID"},      {"+63", "PH"},      {"+64", "NZ"},      {"+65", "SG"},    {"+66", "TH"},
    {"+670", "TL"},     {"+672", "NF"},     {"+673", "BN"},     {"+674", "NR"},   {"+675", "PG"},
    {"+676", "TO"},     {"+677", "SB"},     {"+678", "VU"},     {"+679", "FJ"},   {"+680", "PW"},
    {"+681", "WF"},     {"+682", "CK"},     {"+683", "NU"},     {"+685", "WS"},   {"+686", "KI"},
    {"+687", "NC"},     {"+688", "TV"},     {"+689", "PF"},     {"+690", "TK"},   {"+691", "FM"},
    {"+692", "MH"},     {"+7", "KZ"},       {"+7", "RU"},       {"+81", "JP"},    {"+82", "KR"},
    {"+84", "VN"},      {"+850", "KP"},     {"+852", "HK"},     {"+853", "MO"},   {"+855", "KH"},
    {"+856", "LA"},     {"+86", "CN"},      {"+870", "PN"},     {"+880", "BD"},   {"+886", "TW"},
    {"+90", "TR"},      {"+91", "IN"},      {"+92", "PK"},      {"+93", "AF"},    {"+94", "LK"},
    {"+95", "MM"},      {"+960", "MV"},     {"+961", "LB"},     {"+962", "JO"},   {"+963", "SY"},
    {"+964", "IQ"},     {"+965", "KW"},     {"+966", "SA"},     {"+967", "YE"},   {"+968", "OM"},
    {"+970", "PS"},     {"+971", "AE"},     {"+972", "IL"},     {"+973", "BH"},   {"+974", "QA"},
    {"+975", "BT"},     {"+976", "MN"},     {"+977", "NP"},     {"+98", "IR"},    {"+992", "TJ"},
    {"+993", "TM"},     {"+994", "AZ"},     {"+995", "GE"},     {"+996", "KG"},   {"+998", "UZ"},
};

// The index maps a code to its position in the ordered list, not to its country, so a repeated
// code can be updated in place. "+1" enters at position 0 with "CA", and the next pair then
// overwrites that country with "US".
struct Table {
    std::vector<std::pair<std::string, std::string>> ordered;
    std::unordered_map<std::string, std::size_t> index;
    // The two lengths bound the prefixes worth probing. They start at opposite extremes so that
    // the first code sets both; with the listed codes they end at 2 ("+1") and 8 ("+44-1481").
    std::size_t minLength = SIZE_MAX;
    std::size_t maxLength = 0;

    Table() {
        for (const auto& [code, country] : kPairs) {
            std::string key(code);
            // A repeated code keeps the position of its first listing. Its length is already
            // counted, so the rest of the step is skipped.
            if (auto it = index.find(key); it != index.end()) {
                ordered[it->second].second = std::string(country);
                continue;
            }
            // The size before the append is the position the new entry is about to take. The index
            // has to copy the key first, because the next statement moves it away; the lengths
            // come from the view of the constant pair, which the move does not touch.
            index.emplace(key, ordered.size());
            ordered.emplace_back(std::move(key), std::string(country));
            minLength = std::min(minLength, code.size());
            maxLength = std::max(maxLength, code.size());
        }
    }
};

// A function-local static is built once, on the first call, even when several threads arrive
// together.
const Table& table() {
    static const Table instance;
    return instance;
}

}  // namespace

// The match is exact, with plus sign and hyphen: "44" and "+441481" both find nothing. The view is
// copied because the index is keyed by strings.
std::optional<std::string> get(std::string_view code) {
    const Table& t = table();
    auto it = t.index.find(std::string(code));
    if (it == t.index.end())
        return std::nullopt;
    return t.ordered[it->second].second;
}

const std::vector<std::pair<std::string, std::string>>& entries() {
    return table().ordered;
}

// Longer prefixes are tried first so that a specific code wins over the shorter one it begins
// with. "+44 20" fails at lengths 6, 5 and 4 and matches "+44" at 3. The hyphen belongs to the
// code, so "+12425550100" gives "+1" and not "+1-242".
std::string findCountryCode(std::string_view number) {
    if (!number.starts_with("+"))
        return {};
    const Table& t = table();
    // The length is unsigned, and a lower bound of 2 ends the loop before it could wrap below
    // zero. A lone "+" starts at length 1, so the loop does not run.
    for (std::size_t length = std::min(t.maxLength, number.size()); length >= t.minLength;
         --length) {
        std::string prefix(number.substr(0, length));
        if (t.index.contains(prefix))
            return prefix;
    }
    return {};
}

std::pair<std::string, std::string> split(std::string_view number) {
    std::string code = findCountryCode(number);
    if (code.empty())
        return {code, std::string(number)};
    // The code is a prefix of the number, so it is found at 0. Separators behind it stay in the
    // rest: "+44 20" splits into "+44" and " 20".
    std::size_t at = number.find(code);
    return {code, std::string(number.substr(at + code.size()))};
}

}  // namespace orvane::CountryCodes
