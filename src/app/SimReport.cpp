/*
 * Turns stored sessions into lottery shares, clear rates and histograms, and writes them as an
 * HTML page or as CSV. Write drives it: it loads the sessions, has Find reduce them to one set of
 * findings, and passes that to Html or Csv, so both formats show the same numbers. Find first
 * counts over the sessions, then sets the counts against shares computed from the game's own
 * constants. A negative designed share means that there is no design to compare with, and the
 * table, chart and CSV code each handle that case.
 */
#include "app/SimReport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "BuildPaths.h"
#include "app/MarkupText.h"
#include "app/SimDatabase.h"
#include "encounters/Spawner.h"
#include "rewards/DataCanvas.h"
#include "rewards/MoveableDoor.h"
#include "rewards/TreasureDataCheck.h"

namespace mirewind {

namespace {

using nlohmann::json;

// Upper limit on the bars of a histogram; bins are widened to stay within it.
constexpr int kReportMostBins = 30;

// Indexed by prize number, in the order PrizeOfDraw uses. The array takes its size from
// kPrizeCount, so a prize added there without a name here would leave a null pointer.
const char* const kReportPrizes[DataCanvas::kPrizeCount] = {
    "blank",          "20 bullets",       "50 bullets",  "10 coins",     "extra life",
    "magazine level", "fire power level", "speed level", "stamina level"};

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside, so that a spreadsheet reads it back as one field.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string Percent(double share) {
    return fmt::format("{:.2f} %", share * 100);
}

// Spreads values over bins of equal width, a whole multiple of unit. With unit 1 and values from 3
// to 70, first is 3, span is 68, width is 3 (68 / 30 rounded up) and there are 23 bins, labelled
// 3–5, 6–8 and so on. Without values the histogram keeps its name but has no bins. The unit must
// be above zero.
SimHistogram Histogram(std::string name, const std::vector<double>& values, double unit) {
    SimHistogram h{std::move(name), {}, {}};
    if (values.empty())
        return h;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double first = std::floor(*lo / unit) * unit;
    // The extra unit gives the highest value room in the last bin, and gives values that are all
    // equal a bin of their own.
    const double span = *hi - first + unit;
    const double width = std::max(unit, std::ceil(span / unit / kReportMostBins) * unit);
    const int bins = static_cast<int>(std::ceil(span / width));
    h.counts.assign(static_cast<size_t>(bins), 0);
    for (int b = 0; b < bins; ++b) {
        const double from = first + b * width;
        // A bin of whole counts names its last member, as in 3–5, and just the number when it is
        // one wide. Other units show both edges, as in 30–60, where 60 itself belongs to the next
        // bin.
        h.labels.push_back(
            width == unit && unit == 1
                ? fmt::format("{:.0f}", from)
                : fmt::format("{:.0f}–{:.0f}", from, from + width - (unit == 1 ? 1 : 0)));
    }
    // The clamp keeps a value that floating-point rounding pushes past an edge inside the array.
    for (double v : values)
        ++h.counts[static_cast<size_t>(
            std::clamp(static_cast<int>((v - first) / width), 0, bins - 1))];
    return h;
}

// The chart's values are percentages, while SimShare holds fractions.
json ShareChart(const std::string& id, const std::string& title,
                const std::vector<SimShare>& shares) {
    json labels = json::array(), observed = json::array(), low = json::array(),
         high = json::array(), designed = json::array();
    for (const SimShare& s : shares) {
        labels.push_back(s.name);
        // Multiplying by 100.0 first makes the division a floating-point one; the counts are
        // integers.
        observed.push_back(s.total ? 100.0 * s.count / s.total : 0.0);
        low.push_back(100 * s.low);
        high.push_back(100 * s.high);
        // A share without a design becomes null, so that it is not drawn as a value of zero.
        designed.push_back(s.designed >= 0 ? json(100 * s.designed) : json(nullptr));
    }
    // The outer braces become a JSON object because each element is a pair that starts with a
    // string.
    return {{"id", id},         {"title", title},       {"kind", "share"},
            {"labels", labels}, {"observed", observed}, {"low", low},
            {"high", high},     {"designed", designed}};
}

// designedColumn has to be false for shares without a design: the cell prints the number as it is,
// and -1 would show as -100.00 %.
std::string ShareTable(const std::string& title, const std::vector<SimShare>& shares,
                       bool designedColumn) {
    std::string out = fmt::format(
        "<h3>{}</h3>\n<table>\n<tr><th></th><th>seen</th><th>of</th>"
        "<th>share</th><th>{:.0f} % interval</th>{}</tr>\n",
        MarkupEscaped(title), SimReport::kConfidence * 100,
        designedColumn ? "<th>designed</th><th></th>" : "");
    for (const SimShare& s : shares) {
        out += fmt::format("<tr{}><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{} – {}</td>",
                           s.flagged ? " class=\"flag\"" : "", MarkupEscaped(s.name), s.count,
                           s.total, s.total ? Percent(static_cast<double>(s.count) / s.total) : "—",
                           Percent(s.low), Percent(s.high));
        if (designedColumn)
            out += fmt::format("<td>{}</td><td>{}</td>", Percent(s.designed),
                               s.flagged ? "DEVIATES" : "");
        out += "</tr>\n";
    }
    return out + "</table>\n";
}

}  // namespace

// The Wilson score interval for a share of count in total, at z standard deviations. Unlike the
// plain normal interval it keeps a width when nothing was seen: with 0 of 10 and z = 2, centre and
// half are both 0.2 / 1.4, about 0.143, which gives 0 to 0.286. No draws at all answers the whole
// range from 0 to 1.
std::pair<double, double> SimReport::Wilson(int count, int total, double z) {
    if (total <= 0)
        return {0.0, 1.0};
    const double n = total;
    const double p = count / n;
    const double z2 = z * z;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
    // Rounding can carry an end slightly past 0 or 1.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Flags the share when the design lies strictly outside the interval. If 0 of 10 gave 0 to 0.286,
// a design of 0.25 would pass and one of 0.3 would be flagged.
SimShare SimReport::Share(std::string name, int count, int total, double designed) {
    SimShare s{std::move(name), count, total, designed};
    std::tie(s.low, s.high) = Wilson(count, total);
    // Nothing seen says nothing against the design.
    s.flagged = designed >= 0 && total > 0 && (designed < s.low || designed > s.high);
    return s;
}

SimFindings SimReport::Find(const std::vector<SimSession>& sessions) {
    SimFindings f;
    f.sessions = static_cast<int>(sessions.size());

    // A name or number that never came up reads as zero from these maps, so the designed rows
    // below appear even when nothing was drawn.
    std::map<std::string, int> doors;
    std::map<int, int> doorBullets;
    std::map<int, int> prizes;
    int doorDraws = 0, bulletFinds = 0, treasureDraws = 0, spawns = 0, fast = 0;
    std::map<int, std::pair<int, int>> clears;  // stage: cleared, played
    std::vector<double> kills, finds, bulletsLeft, timeUsed;
    for (const SimSession& s : sessions) {
        if (s.status != "finished")
            f.unfinished.push_back(s);
        // Draws count from unfinished sessions as well, and from those that played no stage.
        for (const SimDraw& d : s.events) {
            if (d.kind == "door") {
                // The details must be spelled like the row names further down. One with another
                // spelling would still add to doorDraws but have no row of its own.
                ++doors[d.detail];
                ++doorDraws;
                if (d.detail == "bullets") {
                    ++doorBullets[d.amount];
                    ++bulletFinds;
                }
            } else if (d.kind == "treasure") {
                ++prizes[d.value];
                ++treasureDraws;
            } else if (d.kind == "spawn") {
                ++spawns;
                // Adds up the values, so a draw counts as faster with value 1 and as usual with 0.
                fast += d.value;
            }
        }
        // Sessions without a played stage stay out of the histograms and clear rates, where their
        // zeros would pull the picture down.
        if (s.stagesPlayed == 0)
            continue;
        kills.push_back(s.kills);
        finds.push_back(s.finds);
        for (const SimStage& t : s.stages) {
            // Binds references into the map, where a new stage starts at 0 and 0, so the
            // increments below change the stored pair.
            auto& [cleared, played] = clears[t.stage];
            ++played;
            cleared += t.outcome == "cleared" ? 1 : 0;
            bulletsLeft.push_back(t.bulletsLeft);
            timeUsed.push_back(t.timeUsed);
        }
    }

    // The designed shares come from the lotteries' own weights.
    const double bear = MoveableDoor::ITEM_BEAR / 100.0;
    const double origami = MoveableDoor::ITEM_ORIGAMI / 100.0;
    const double ammo = MoveableDoor::ITEM_AMMO / 100.0;
    // What the three items leave over; scare and nothing divide this rest between them.
    const double empty = 1 - bear - origami - ammo;
    // The + 1 counts HORROR_MAX itself among the scaring rolls from 0. Were it 9 and empty 0.5,
    // scare would be 0.5 * 10 / 100 = 0.05 and nothing 0.45.
    const double scare = empty * (MoveableDoor::HORROR_MAX + 1) / 100.0;
    for (const auto& [name, designed] :
         std::vector<std::pair<std::string, double>>{{"teddy bear", bear},
                                                     {"origami", origami},
                                                     {"bullets", ammo},
                                                     {"scare", scare},
                                                     {"nothing", empty - scare}})
        f.doors.push_back(Share(name, doors[name], doorDraws, designed));
    // ITEM_AMMO_MAX is exclusive, as in the loop below. A range from 3 to 6 would mean 3, 4 or 5
    // bullets, each with a designed share of one third.
    const int bulletKinds = MoveableDoor::ITEM_AMMO_MAX - MoveableDoor::ITEM_AMMO_MIN;
    for (int n = MoveableDoor::ITEM_AMMO_MIN; n < MoveableDoor::ITEM_AMMO_MAX; ++n)
        f.doorBullets.push_back(
            Share(fmt::format("{} bullets", n), doorBullets[n], bulletFinds, 1.0 / bulletKinds));
    // Runs each possible draw through the game's own PrizeOfDraw and counts the prizes, so the
    // designed shares follow a change to that table. A prize that takes 25 draws of a span of 100
    // would get 0.25.
    std::vector<int> bands(DataCanvas::kPrizeCount, 0);
    for (int d = 0; d < TreasureDataCheck::kDrawSpan; ++d)
        ++bands[static_cast<size_t>(TreasureDataCheck::PrizeOfDraw(d))];
    for (int prize = 0; prize < DataCanvas::kPrizeCount; ++prize)
        f.treasure.push_back(Share(
            kReportPrizes[prize], prizes[prize], treasureDraws,
            static_cast<double>(bands[static_cast<size_t>(prize)]) / TreasureDataCheck::kDrawSpan));
    // One spawn in kFastWalkOdds is meant to be faster: odds of 4 would give 0.25, and 0.75 for
    // the usual walk.
    const double fastShare = 1.0 / Spawner::kFastWalkOdds;
    f.spawnSpeeds.push_back(Share("usual walk", spawns - fast, spawns, 1 - fastShare));
    f.spawnSpeeds.push_back(
        Share(fmt::format("{} faster", Spawner::kFastWalkBonus), fast, spawns, fastShare));
    // The map is sorted, so the rows come in stage order. Clear rates have no designed value,
    // hence the -1.
    for (const auto& [stage, counts] : clears)
        f.clearRates.push_back(
            Share(fmt::format("stage {}", stage), counts.first, counts.second, -1));

    f.histograms.push_back(Histogram("kills per session", kills, 1));
    f.histograms.push_back(Histogram("finds per session", finds, 1));
    f.histograms.push_back(Histogram("bullets left per stage", bulletsLeft, 1));
    // Times are grouped in steps of at least 30 seconds, as single seconds would say little.
    f.histograms.push_back(Histogram("time used per stage (s)", timeUsed, 30));
    return f;
}

// Builds a page that holds its data and script inside itself. The ids given to the charts here
// have to match the canvas ids written into the body below.
std::string SimReport::Html(const SimFindings& f, const std::string& script) {
    json charts = json::array();
    charts.push_back(ShareChart("doors", "Door lottery", f.doors));
    charts.push_back(ShareChart("door-bullets", "Bullets behind a door", f.doorBullets));
    charts.push_back(ShareChart("treasure", "Treasure lottery", f.treasure));
    charts.push_back(ShareChart("spawn-speeds", "Zombie walking speeds", f.spawnSpeeds));
    charts.push_back(ShareChart("clear-rates", "Clear rate by stage", f.clearRates));
    // Numbers the histograms, and afterwards tells the canvas loop how many were made.
    int n = 0;
    for (const SimHistogram& h : f.histograms)
        charts.push_back({{"id", fmt::format("histogram-{}", n++)},
                          {"title", h.name},
                          {"kind", "histogram"},
                          {"labels", h.labels},
                          {"counts", h.counts}});
    // The chart data is dumped as JSON text. The escape below is valid there, since JSON reads \/
    // as a plain slash, so the parsed data is unchanged.
    std::string data = json{{"charts", charts}}.dump();
    // Inside a script element, "</" would end it.
    for (size_t at = data.find("</"); at != std::string::npos; at = data.find("</", at + 2))
        data.replace(at, 2, "<\\/");

    std::string body;
    body += fmt::format("<h1>Balance lab: {} sessions</h1>\n", f.sessions);
    body += fmt::format(
        "<p>Shares seen against the shares the game is built for, with Wilson intervals at "
        "{:.0f} % confidence. A row marked DEVIATES has its designed share outside the "
        "interval: worth a look, though among many rows one in a hundred lands there by "
        "chance.</p>\n",
        kConfidence * 100);
    // Writes the canvas for a chart and its table in one section, so the figures can also be read
    // as text.
    const auto section = [&](const std::string& id, const std::string& title,
                             const std::vector<SimShare>& shares, bool designed) {
        body +=
            fmt::format("<section><div class=\"chart\"><canvas id=\"{}\"></canvas></div>\n", id);
        body += ShareTable(title, shares, designed) + "</section>\n";
    };
    section("doors", "Door lottery", f.doors, true);
    section("door-bullets", "Bullets behind a door", f.doorBullets, true);
    section("treasure", "Treasure lottery (the prize paid)", f.treasure, true);
    section("spawn-speeds", "Zombie walking speeds", f.spawnSpeeds, true);
    section("clear-rates", "Clear rate by stage", f.clearRates, false);
    body += "<h2>Distributions</h2>\n";
    // Makes histogram-0, histogram-1 and so on, in the same order as the chart entries above.
    for (int i = 0; i < n; ++i)
        body += fmt::format(
            "<section><div class=\"chart\"><canvas id=\"histogram-{}\">"
            "</canvas></div></section>\n",
            i);
    body += fmt::format("<h2>Sessions that did not finish: {}</h2>\n", f.unfinished.size());
    // With no unfinished sessions the heading shows 0 and the table is left out.
    if (!f.unfinished.empty()) {
        body +=
            "<table id=\"unfinished\">\n<tr><th>seed</th><th>status</th><th>why</th>"
            "<th>replay</th></tr>\n";
        for (const SimSession& s : f.unfinished)
            body += fmt::format(
                "<tr><td>{}</td><td>{}</td><td>{}</td><td><code>{}</code></td>"
                "</tr>\n",
                s.seed, MarkupEscaped(s.status), MarkupEscaped(s.reason), MarkupEscaped(s.replay));
        body += "</table>\n";
    }
    // The script is placed inline, so a closing tag within one of its strings would end the
    // element early. In a JavaScript string the added backslash changes nothing.
    std::string safeScript = script;
    for (size_t at = safeScript.find("</script"); at != std::string::npos;
         at = safeScript.find("</script", at + 3))
        safeScript.replace(at, 2, "<\\/");
    // The canvases and the data element stand before the script, so they are already in the page
    // when it runs.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<title>Balance lab report</title>\n<style>\n"
           "body{font-family:sans-serif;margin:2em;max-width:70em}"
           "table{border-collapse:collapse;margin:.5em 0 1.5em}"
           "td,th{border:1px solid #bbb;padding:.2em .6em;text-align:right}"
           "td:first-child{text-align:left}tr.flag{background:#fdd}"
           ".chart{width:44em;height:18em}\n</style>\n</head>\n<body>\n" +
           body + "<script id=\"sim-data\" type=\"application/json\">" + data +
           "</script>\n<script>\n" + safeScript + "\n</script>\n</body>\n</html>\n";
}

// One flat table whose rows fill the same nine columns, with the first column telling the kinds
// apart. Shares are fractions here, not percentages.
std::string SimReport::Csv(const SimFindings& f) {
    std::string out = "table,item,seen,of,share,low,high,designed,deviates\n";
    const auto rows = [&](const char* table, const std::vector<SimShare>& shares) {
        for (const SimShare& s : shares)
            out += fmt::format(
                "{},{},{},{},{:.6f},{:.6f},{:.6f},{},{}\n", table, CsvField(s.name), s.count,
                s.total, s.total ? static_cast<double>(s.count) / s.total : 0.0, s.low, s.high,
                s.designed >= 0 ? fmt::format("{:.6f}", s.designed) : "", s.flagged ? "yes" : "no");
    };
    // These names differ from the page's headings; whatever filters the file by its first column
    // depends on them.
    rows("door lottery", f.doors);
    rows("door bullets", f.doorBullets);
    rows("treasure lottery", f.treasure);
    rows("spawn speeds", f.spawnSpeeds);
    rows("clear rate", f.clearRates);
    // Histogram rows put the bin label under item and the count under seen; the six commas after
    // it leave the other columns empty.
    for (const SimHistogram& h : f.histograms)
        for (size_t i = 0; i < h.labels.size(); ++i)
            out += fmt::format("{},{},{},,,,,,\n", CsvField(h.name), CsvField(h.labels[i]),
                               h.counts[i]);
    // Unfinished sessions borrow the columns: the seed goes under item, the status under seen, and
    // the reason with the replay under deviates, the last one.
    for (const SimSession& s : f.unfinished)
        out += fmt::format("unfinished,{},{},,,,,,{}\n", s.seed, CsvField(s.status),
                           CsvField(s.reason + "; replay: " + s.replay));
    return out;
}

// Answers 0 when the report was written and 1 with a message on err otherwise. The output is
// opened only after the text is complete, so a failure before that leaves an existing report as it
// was. A format other than csv gives HTML.
int SimReport::Write(const std::filesystem::path& file, const std::filesystem::path& out,
                     const std::string& format, std::filesystem::path script, std::ostream& err) {
    std::string problem;
    auto db = SimDatabase::Open(file, &problem);
    if (!db) {
        err << "sim report: " << problem << "\n";
        return 1;
    }
    const SimFindings findings = Find(db->Load());
    std::string text;
    if (format == "csv") {
        text = Csv(findings);
    } else {
        // An empty path means the script location set when the program was built. CSV needs no
        // script and works without one.
        if (script.empty())
            script = MIREWIND_REPORT_SCRIPT;
        std::ifstream in(script, std::ios::binary);
        if (!in) {
            err << "sim report: no chart script at " << script.string()
                << " (the build bundles it from web/report once its npm packages are "
                   "installed: scripts/install-deps)\n";
            return 1;
        }
        std::ostringstream bundled;
        bundled << in.rdbuf();
        text = Html(findings, bundled.str());
    }
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    o << text;
    // Closing flushes what is still buffered, so the check below also catches a disk that fills up
    // on the last bytes.
    o.close();
    if (!o) {
        err << "sim report: cannot write " << out.string() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace mirewind
