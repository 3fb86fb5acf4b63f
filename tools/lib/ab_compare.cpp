// A/B comparison of two report directories: reading them, the metrics with their verdicts,
// the settings that differ, and the page with the overlaid charts.
#include "ab_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "html_page.h"
#include "report.h"
#include "svg_chart.h"
#include "tuning.h"

namespace vyr3a_tools {

namespace {

using ojson = nlohmann::ordered_json;

// One line of the reports' own CSV files: fields split at commas, a double-quoted field kept
// whole with its doubled quotes undone.
std::vector<std::string> csv_fields(const std::string& line) {
    // Starting with one empty field means that a comma only has to open the next one, and a
    // trailing comma yields a last empty field. The line a,"b,""c""", gives three fields: a, then
    // b,"c" and then an empty one.
    std::vector<std::string> f(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one. The extra step skips its second half,
            // which would otherwise be taken for the closing quote.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') f.back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                f.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            f.emplace_back();
        } else {
            f.back() += c;
        }
    }
    return f;
}

// The order of the tests decides for keys that match several: one with both "improvement" and
// "_ev" is a ratio, not EV. A key that matches nothing is a count, so a new metric without one of
// these words is compared exactly and printed without decimals.
std::string unit_of(const std::string& key) {
    if (key.find("improvement") != std::string::npos) return "ratio";
    if (key.find("brightness") != std::string::npos || key.find("_ev") != std::string::npos) return "EV";
    if (key.find("colour") != std::string::npos || key.find("percent") != std::string::npos) return "%";
    return "count";
}

// The numbers of a summary, by key ("brightness_ev.sync.median"); a batch's captures by name.
void numbers(const ojson& j, const std::string& prefix, std::vector<std::pair<std::string, double>>& out) {
    // These top-level entries are settings, file names or run details rather than results. They
    // are skipped only at the top, so a deeper key of the same name still counts; "report" is the
    // exception and is skipped at every level.
    static const char* kSkip[] = {"tool",           "version",    "config", "tuning", "tuning_files",
                                  "tuning_changed", "properties", "files",  "log",    "wall_seconds",
                                  "capture",        "a",          "report"};
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool skip = false;
            for (const char* s : kSkip) skip = skip || (prefix.empty() && it.key() == s) || it.key() == "report";
            if (skip) continue;
            // Captures are keyed by their report path, or by capture name if there is none, giving
            // keys such as "captures[a/index.html].frames". The same capture then lines up in A
            // and B even when its position differs. An entry without a capture name is left out.
            if (prefix.empty() && it.key() == "captures" && it.value().is_array()) {
                for (const auto& c : it.value())
                    if (c.is_object() && c.contains("capture"))
                        numbers(c, "captures[" + c.value("report", c["capture"].get<std::string>()) + "]", out);
                continue;
            }
            // Going down one level adds the key after a dot, and the top level starts without one.
            numbers(it.value(), prefix.empty() ? it.key() : prefix + "." + it.key(), out);
        }
    } else if (j.is_number()) {
        // Only numbers become metrics; strings, booleans, nulls and other arrays are passed over.
        out.emplace_back(prefix, j.get<double>());
    }
}

// Counts are printed whole, EV with four decimals, and percentages and ratios with three. The
// rounding is for display only: verdicts are worked out from the unrounded values.
std::string fmt(double v, const std::string& unit) {
    char b[64];
    std::snprintf(b, sizeof b, unit == "count" ? "%.0f" : (unit == "EV" ? "%.4f" : "%.3f"), v);
    return b;
}

// Both objects are flattened to one entry per leaf, keyed by its path with slashes, so a nested
// change is reported as just the value that moved. The lines come out sorted by path. A null side
// counts as having no entries, which makes everything on the other side appear against "(not
// set)".
void flat_differences(const ojson& a, const ojson& b, const std::string& what, std::vector<std::string>& out) {
    const ojson fa = a.is_null() ? ojson::object() : a.flatten(), fb = b.is_null() ? ojson::object() : b.flatten();
    // Each path holds A's text first and B's second. An empty text can only mean "absent", because
    // a dumped JSON value always has characters: even an empty string is dumped as two quotes.
    std::map<std::string, std::pair<std::string, std::string>> m;
    for (auto it = fa.begin(); it != fa.end(); ++it) m[it.key()].first = it.value().dump();
    for (auto it = fb.begin(); it != fb.end(); ++it) m[it.key()].second = it.value().dump();
    for (const auto& kv : m)
        if (kv.second.first != kv.second.second)
            out.push_back(what + kv.first + ": " + (kv.second.first.empty() ? "(not set)" : kv.second.first) + " -> " +
                          (kv.second.second.empty() ? "(not set)" : kv.second.second));
}

// Turns the list of properties into an object keyed by name, so that two lists are compared by
// name and not by position. The source is part of the text: the value 4 from the environment and
// the value 4 from --prop count as different settings. Anything but a list gives an empty object.
ojson properties_object(const ojson& list) {
    ojson o = ojson::object();
    if (!list.is_array()) return o;
    for (const auto& p : list)
        if (p.is_object() && p.contains("name"))
            o[p["name"].get<std::string>()] = p.value("value", "") + " (" + p.value("source", "") + ")";
    return o;
}

// The column is found by its header name, so its position in the file may change. An unknown name
// gives an empty vector, which the report takes as a sign that there is nothing to draw.
std::vector<double> column(const AbRun& r, const std::string& name, bool absolute) {
    std::vector<double> v;
    size_t k = 0;
    while (k < r.csv_header.size() && r.csv_header[k] != name) ++k;
    if (k == r.csv_header.size()) return v;
    for (const auto& row : r.csv_rows) {
        // A row too short to reach the column still adds a value, NaN, so the rows after it keep
        // their place on the x axis.
        double x = k < row.size() ? std::strtod(row[k].c_str(), nullptr) : NAN;
        v.push_back(absolute ? std::fabs(x) : x);
    }
    return v;
}

// Formats the verdict bounds for running text, without trailing zeros.
std::string g(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

}  // namespace

// Fills out step by step and returns false with a one-line reason in err at the first problem,
// leaving whatever was read until then. Rows are appended, so out should come in empty.
bool read_ab_run(const std::string& dir, AbRun& out, std::string& err) {
    out.dir = dir;
    const std::string path = dir + "/summary.json";
    std::ifstream in(path, std::ios::binary);
    // The comma operator stores the message first and then returns false; the other refusals here
    // use the same form.
    if (!in) return err = path + " : cannot open (not a report directory?)", false;
    try {
        out.summary = ojson::parse(in);
    } catch (const nlohmann::json::exception& e) {
        return err = path + " : not a report summary: " + e.what(), false;
    }
    // Asking for a key by name throws on anything but an object, so a summary that is an array or
    // a number gets an empty tool name and is refused below as a foreign report.
    const std::string tool = out.summary.is_object() ? out.summary.value("tool", "") : "";
    std::string table = "frames.csv";
    // The kind follows from the tool and from which key its summary has: a replay summary with
    // "captures" is a batch, and otherwise one with "summary" is a what-if report. Only a batch
    // takes its rows from batch.csv.
    if (tool == "vyr3a-sim") out.kind = "simulator";
    else if (tool == "vyr3a-replay" && out.summary.contains("captures"))
        out.kind = "batch", table = "batch.csv";
    else if (tool == "vyr3a-replay" && out.summary.contains("summary"))
        out.kind = "what-if";
    else
        return err = path + " : not a vyr3a-sim or vyr3a-replay report", false;
    std::ifstream csv(dir + "/" + table, std::ios::binary);
    if (!csv) return err = dir + "/" + table + " : cannot open", false;
    std::string line;
    // An empty table is no error: the header stays empty, every column lookup then finds nothing,
    // and the metrics still come from the summary.
    if (std::getline(csv, line)) out.csv_header = csv_fields(line);
    // A record is taken to be one line, so a quoted field must not contain a newline. Blank lines
    // are dropped.
    while (std::getline(csv, line))
        if (!line.empty()) out.csv_rows.push_back(csv_fields(line));
    return true;
}

// Judges B against A from the difference b - a, so swapping the arguments turns better into worse.
// The unit must be one that unit_of returns; any text other than "count", "EV" or "%" is judged as
// a ratio.
std::string ab_verdict(const std::string& unit, double a, double b) {
    const double d = b - a;
    // For a count neither direction is good or bad, so any difference at all is just "differs".
    if (unit == "count") return d == 0 ? "same" : "differs";
    const double same = unit == "EV" ? kSameEv : (unit == "%" ? kSamePercent : kSameRatio);
    if (std::fabs(d) <= same + 1e-12) return "same";  // the bound itself is the same, whatever the rounding
    const bool lower_better = unit != "ratio";
    // Two truth values are compared here. Beyond the bound, EV going from 0.5 to 0.3 is below zero
    // and lower is better, so both are true: better. A ratio going from 2 to 3 is not below zero
    // and lower is not better, so both are false: better again.
    return (d < 0) == lower_better ? "better" : "worse";
}

// Pairs the metrics by key in two passes: first A's in A's order, matched or marked as missing
// from B, then those only B has, in B's order. Reports of different content can therefore be
// compared without losing a metric.
std::vector<AbMetric> ab_metrics(const AbRun& a, const AbRun& b) {
    std::vector<std::pair<std::string, double>> na, nb;
    numbers(a.summary, "", na);
    numbers(b.summary, "", nb);
    std::vector<AbMetric> out;
    std::map<std::string, double> mb(nb.begin(), nb.end());
    for (const auto& kv : na) {
        AbMetric m;
        m.key = kv.first;
        m.unit = unit_of(kv.first);
        m.a = kv.second;
        auto it = mb.find(kv.first);
        if (it == mb.end()) {
            // With this flag cleared, b carries no measurement; the writers below test the flags
            // before they print a side or a change.
            m.in_b = false;
            m.verdict = "only in A";
        } else {
            m.b = it->second;
            m.verdict = ab_verdict(m.unit, m.a, m.b);
            // Taking out each matched key leaves only B's unmatched ones for the second pass.
            mb.erase(it);
        }
        out.push_back(m);
    }
    for (const auto& kv : nb) {
        if (mb.count(kv.first) == 0) continue;
        AbMetric m;
        m.key = kv.first;
        m.unit = unit_of(kv.first);
        m.b = kv.second;
        m.in_a = false;
        m.verdict = "only in B";
        out.push_back(m);
    }
    return out;
}

// Lists what differs in a fixed order: configuration, capture, tuning files, tuning values,
// properties. Every line has the form "name: A -> B", which the report page relies on when it
// splits them into two columns.
std::vector<std::string> ab_settings(const AbRun& a, const AbRun& b) {
    std::vector<std::string> out;
    flat_differences(a.summary.value("config", ojson()), b.summary.value("config", ojson()), "config", out);
    if (a.summary.value("capture", "") != b.summary.value("capture", ""))
        out.push_back("capture: " + a.summary.value("capture", "") + " -> " + b.summary.value("capture", ""));
    // The names are joined in the order given, so the same files in another order count as a
    // difference. A run without files reads "(none)".
    auto files = [](const ojson& s) {
        std::string f;
        for (const auto& x : s.value("tuning_files", ojson::array()))
            f += (f.empty() ? "" : ", ") + (x.is_string() ? x.get<std::string>() : x.dump());
        return f.empty() ? std::string("(none)") : f;
    };
    if (files(a.summary) != files(b.summary))
        out.push_back("tuning files: " + files(a.summary) + " -> " + files(b.summary));
    // Property lines are dropped from the tuning differences because the properties are compared
    // separately just below, where their source is shown too; keeping both would list a change
    // twice.
    for (const std::string& d :
         tuning_differences(a.summary.value("tuning", ojson::object()), b.summary.value("tuning", ojson::object())))
        if (d.rfind("properties.", 0) != 0) out.push_back(d);
    flat_differences(properties_object(a.summary.value("properties", ojson())),
                     properties_object(b.summary.value("properties", ojson())), "property ", out);
    return out;
}

std::string ab_csv(const std::vector<AbMetric>& m) {
    std::string s = "metric,unit,a,b,change,verdict\n";
    for (const AbMetric& x : m) {
        // A side without the metric leaves its cell empty, and so does the change unless both
        // sides have a value. The row keeps its six cells either way, matching the header.
        s += x.key + "," + x.unit + "," + (x.in_a ? fmt(x.a, x.unit) : "") + "," + (x.in_b ? fmt(x.b, x.unit) : "") +
             "," + (x.in_a && x.in_b ? fmt(x.b - x.a, x.unit) : "") + "," + x.verdict + "\n";
    }
    return s;
}

// Writes the table, the chart and the page into dir and returns an empty string, or the reason for
// the first write that failed. The wording and the choice of charts follow A's kind, so both runs
// should be of the same kind.
std::string write_ab_report(const std::string& dir, const AbRun& a, const AbRun& b) {
    const std::vector<AbMetric> m = ab_metrics(a, b);
    const std::vector<std::string> settings = ab_settings(a, b);
    HtmlPage p;
    p.title = "vyr3a-compare: " + a.dir + " (A) against " + b.dir + " (B)";
    // The bounds are printed from the constants that ab_verdict uses, so the two can't drift
    // apart. The directions are spelled out by hand and have to be changed together with that
    // function.
    p.paragraphs.push_back(
        "Two " + a.kind + " reports side by side. Verdict rule: a metric in EV is the same when A and B are within " +
        g(kSameEv) + " EV, one in percent (colour points) within " + g(kSamePercent) +
        ", an improvement ratio within " + g(kSameRatio) +
        "; otherwise B is better when it is lower (a mismatch or a change; higher for an improvement ratio) and "
        "worse when it is higher. A count is the same or differs.");
    HtmlTable t{"Every summary metric", {"metric", "unit", "A", "B", "change", "verdict"}, {}};
    // Better, worse and the same, in that order. Counts that differ and metrics found on one side
    // only fall into none of them, so the sum can be less than the number of rows.
    int counts[3] = {0, 0, 0};
    for (const AbMetric& x : m) {
        t.rows.push_back({x.key, x.unit, x.in_a ? fmt(x.a, x.unit) : "-", x.in_b ? fmt(x.b, x.unit) : "-",
                          x.in_a && x.in_b ? fmt(x.b - x.a, x.unit) : "-", x.verdict});
        counts[0] += x.verdict == "better";
        counts[1] += x.verdict == "worse";
        counts[2] += x.verdict == "same";
    }
    p.paragraphs.push_back("B against A: " + std::to_string(counts[0]) + " better, " + std::to_string(counts[1]) +
                           " worse, " + std::to_string(counts[2]) + " the same.");
    HtmlTable s{"The settings that differ", {"setting", "A -> B"}, {}};
    for (const std::string& d : settings) {
        // Splits at the first ": " only, so a value may contain one too. Without any, the whole
        // line is the setting's name and the second cell stays empty.
        const size_t colon = d.find(": ");
        s.rows.push_back({d.substr(0, colon), colon == std::string::npos ? "" : d.substr(colon + 2)});
    }
    if (s.rows.empty()) s.rows.push_back({"none", "A and B ran with the same settings"});
    p.tables = {t, s};
    // A and B overlaid.
    struct Trace {
        // This must be a header name from the CSV. A name found in neither report removes its
        // panel without any message.
        const char* column;
        const char* title;
        const char* unit;
        bool absolute, log_scale;
    };
    // The mismatch is drawn by its size, since its sign would let errors in opposite directions
    // look far apart; exposure time has a logarithmic axis.
    static const Trace kSim[] = {{"sync_brightness_ev", "brightness mismatch with sync", "|EV|", true, false},
                                 {"sync_colour_diff", "colour difference with sync", "%", false, false},
                                 {"sync_sub_exp_us", "second camera's exposure time with sync", "us", false, true},
                                 {"sync_sub_wb_b", "second camera's blue gain with sync", "512 = 1x", false, false}};
    static const Trace kWhatIf[] = {{"sub_exposure_ev", "second camera's exposure change", "EV", false, false},
                                    {"sub_wb_r_percent", "second camera's red gain change", "%", false, false},
                                    {"sub_wb_g_percent", "second camera's green gain change", "%", false, false},
                                    {"sub_wb_b_percent", "second camera's blue gain change", "%", false, false}};
    static const Trace kBatch[] = {{"frames_changed", "frames changed, per capture", "frames", false, false},
                                   {"sub_exposure_ev_median", "|exposure change| median, per capture", "EV", false,
                                    false},
                                   {"sub_wb_b_percent_median", "|blue gain change| median, per capture", "%", false,
                                    false}};
    const Trace* traces = a.kind == "simulator" ? kSim : (a.kind == "what-if" ? kWhatIf : kBatch);
    // This has to match the length of the chosen table: three entries for a batch, four for the
    // other two. A trace added to a table is not drawn until the number is raised as well.
    const size_t n = a.kind == "batch" ? 3 : 4;
    Chart c;
    c.title = a.kind == "batch" ? "A and B per capture (x: the capture's row)" : "A and B per frame";
    // The axis covers the longer run, and the shorter one's line simply ends earlier.
    c.frames = static_cast<int>(std::max(a.csv_rows.size(), b.csv_rows.size()));
    for (size_t i = 0; i < n; ++i) {
        ChartPanel panel{traces[i].title, traces[i].unit, traces[i].log_scale, {}};
        panel.series.push_back({"A", "#1f77b4", column(a, traces[i].column, traces[i].absolute)});
        ChartSeries sb{"B", "#d62728", column(b, traces[i].column, traces[i].absolute)};
        // B is drawn dashed over A, so A stays visible where the two coincide.
        sb.dashed = true;
        panel.series.push_back(sb);
        // A panel is dropped only if neither run has data for it; with one side present it is
        // still drawn.
        if (panel.series[0].y.empty() && panel.series[1].y.empty()) continue;
        c.panels.push_back(panel);
    }
    p.chart = "chart.svg";
    p.files = {{"compare.csv", "the metrics table"}, {"chart.svg", "the chart"}, {"index.html", "this page"}};
    std::string why;
    // The page is written last, after both files it links to, so a failed write never leaves a new
    // page pointing at files that were not made.
    if (!(why = write_report_file(dir, "compare.csv", ab_csv(m))).empty()) return why;
    if (!(why = write_report_file(dir, "chart.svg", chart_svg(c))).empty()) return why;
    return write_report_file(dir, "index.html", html_page(p));
}

// Compares the runs of one sweep, each against the run with the settings chosen in cfg. There must
// be at least one row, because the reference row is read without a check.
std::string write_sweep_page(const std::string& dir, const SimConfig& cfg, const Comparison& cmp) {
    // If no row has the chosen pair of modes, the first row is the reference; if several have it,
    // the last one is.
    size_t a = 0;
    for (size_t i = 0; i < cmp.rows.size(); ++i)
        if (cmp.rows[i].ae_mode == cfg.ae_mode && cmp.rows[i].awb_method == cfg.awb_method) a = i;
    const CompareRow& ra = cmp.rows[a];
    HtmlPage p;
    p.title = "vyr3a-sim --compare: rig " + cfg.rig + ", scene " + cfg.scene;
    p.paragraphs.push_back(
        "The same rig, scene and seed once per AE sync mode and once per AWB method, and the cameras free-running, "
        "over the settled frames; each run against A, the run with the chosen settings (" +
        ra.run + "). Verdict rule: the same within " + g(kSameEv) + " EV or " + g(kSamePercent) +
        " colour points; otherwise better when lower, worse when higher.");
    HtmlTable t{"Every run against A",
                {"run", "settled frames", "|EV| median", "|EV| p90", "verdict", "colour % median", "colour % p90",
                 "verdict"},
                {}};
    for (const CompareRow& r : cmp.rows) {
        // Comparing addresses marks just the reference row, even if another run has the same name
        // or numbers.
        std::vector<std::string> row{r.run + (&r == &ra ? " (A)" : ""), std::to_string(r.settled_frames),
                                     fmt(r.brightness.median, "EV"), fmt(r.brightness.p90, "EV"),
                                     ab_verdict("EV", ra.brightness.median, r.brightness.median)};
        // The verdicts rest on the medians alone; the p90 columns are there for information. The
        // reference is judged against itself and so reads "same".
        if (cmp.colour) {
            row.push_back(fmt(r.colour.median, "%"));
            row.push_back(fmt(r.colour.p90, "%"));
            row.push_back(ab_verdict("%", ra.colour.median, r.colour.median));
        } else {
            // Three filler cells keep the row at eight, as the header needs.
            row.insert(row.end(), {"-", "-", "not measured (mono)"});
        }
        t.rows.push_back(row);
    }
    p.tables = {t};
    static const char* kColours[] = {"#7f7f7f", "#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                     "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};
    Chart c;
    c.title = "Every run of the sweep per frame";
    ChartPanel pb{"brightness mismatch", "|EV|", false, {}};
    ChartPanel pc{"colour difference", "%", false, {}};
    for (size_t i = 0; i < cmp.rows.size(); ++i) {
        const CompareRow& r = cmp.rows[i];
        // The chart grows to the longest run.
        c.frames = std::max(c.frames, static_cast<int>(r.brightness_ev.size()));
        // The colours repeat from the tenth run on. A run has the same colour in both panels, so
        // it can be followed from one to the other.
        ChartSeries sb{r.run, kColours[i % 9], r.brightness_ev}, sc{r.run, kColours[i % 9], r.colour_diff};
        // The first run is set apart from the others by a dashed line.
        sb.dashed = sc.dashed = i == 0;
        pb.series.push_back(sb);
        pc.series.push_back(sc);
    }
    c.panels = {pb};
    // The colour series are collected in any case, but their panel is shown only if colour was
    // measured.
    if (cmp.colour) c.panels.push_back(pc);
    p.chart = "chart.svg";
    // The page links to compare.csv, but this function writes only the chart and the page; the
    // table has to be put into dir separately.
    p.files = {{"compare.csv", "the table (tools/REPORT_FORMAT.md)"},
               {"chart.svg", "the chart"},
               {"index.html", "this page"}};
    std::string why;
    if (!(why = write_report_file(dir, "chart.svg", chart_svg(c))).empty()) return why;
    return write_report_file(dir, "index.html", html_page(p));
}

}  // namespace vyr3a_tools
