/*
 * Runs a simulation design pair by pair, or puts shard results together, and writes the study's
 * files. Both paths number a pair as condition times replications plus replication and keep
 * records in a map under that number, so the records reach write_study in the same order however
 * the work was split or resumed. A run splits its pairs into blocks, makes each block in parallel,
 * and stores its progress between blocks as a Partial, the same form a finished shard is written
 * in and a merge reads. Input is checked before any result is written, and results reach their
 * final names only by rename.
 */
#include "simulate/simulate.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <unistd.h>

#include "files/read_input.hpp"
#include "parallel/pool.hpp"
#include "simulate/design.hpp"
#include "simulate/outputs.hpp"
#include "simulate/partial.hpp"

namespace torvex::simulate {
namespace {

namespace fs = std::filesystem;

constexpr int EXIT_REFUSED = 2;
constexpr int EXIT_OUTPUT = 3;
// 130 is the status a shell reports for a program ended by Ctrl-C (128 plus signal 2).
constexpr int EXIT_STOPPED = 130;
constexpr std::chrono::seconds CHECKPOINT_SECONDS{10};
constexpr files::InputBounds PARTIAL_BOUNDS{16 * files::GIB, 1 * files::GIB, "partial results"};

// Writes `text` to `path` through a temporary file in the same folder,
// renamed over it: a reader sees the old file or the new one, whole.
bool write_atomically(const fs::path& path, const std::string& text, std::string& why) {
    // The process id keeps two processes that write the same target off each other's temporary
    // file: process 4711 writes summary.csv through ".summary.csv.tmp-4711". run_design recognises
    // its leftovers by this pattern, so the two must change together.
    std::string name = ".";
    name += path.filename().string();
    name += ".tmp-";
    name += std::to_string(getpid());
    const fs::path temporary = path.parent_path() / name;
    {
        // The inner block closes the file before the rename below. The flush comes before the test
        // because buffered text could otherwise fail to reach the disk only in the destructor,
        // where nobody would see the error.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        file.flush();
        if (!file) {
            why = "cannot write " + temporary.string();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        why = "cannot put " + path.string() + " in place: " + error.message();
        // The reason is already copied into `why`, so `error` can be reused here; a failed removal
        // does not change what is reported.
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

struct ShardSpec {
    std::uint32_t index = 0, count = 0;  // 0 of 0: the whole run
};

// Splits at the first slash and requires each number to fill its side completely. "2/3" gives
// index 2, count 3; "1/2/3" fails because the second number ends before the text does, and "-1/3"
// or " 1/3" because from_chars takes neither a minus sign for an unsigned number nor leading
// blanks. A number too large for 32 bits comes back as an error and is refused too.
std::optional<ShardSpec> parse_shard(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    ShardSpec s;
    const char* end = text.data() + text.size();
    const auto a = std::from_chars(text.data(), text.data() + slash, s.index);
    const auto b = std::from_chars(text.data() + slash + 1, end, s.count);
    if (a.ec != std::errc() || a.ptr != text.data() + slash || b.ec != std::errc() || b.ptr != end)
        return std::nullopt;
    // The index counts from 1, and a count of 0 is refused because run_design reads it as the
    // whole run.
    if (s.count < 1 || s.index < 1 || s.index > s.count || s.count > 100000) return std::nullopt;
    return s;
}

std::string shard_name(const ShardSpec& s) {
    return std::to_string(s.index) + "-of-" + std::to_string(s.count);
}

bool read_file(const std::string& path, const files::InputBounds& bounds, const std::string& what,
               std::string& bytes, std::ostream& err) {
    if (const auto fault = files::read_input(path, bounds, what, bytes)) {
        err << "torvex: " << path << ": " << fault->message << "\n";
        return false;
    }
    return true;
}

int write_study(const Design& design, const std::vector<PairRecord>& records, const fs::path& dir,
                std::ostream& out, std::ostream& err) {
    const StudyFiles files = study_files(design, records);
    // The table holds pointers into `files`, which therefore has to stay alive through both loops.
    const std::pair<const char*, const std::string*> outputs[] = {{"summary.csv", &files.summary_csv},
                                                                  {"summary.json", &files.summary_json},
                                                                  {"records.csv", &files.records_csv},
                                                                  {"simulation.html", &files.html}};
    for (const auto& [name, text] : outputs) {
        std::string why;
        if (!write_atomically(dir / name, *text, why)) {
            err << "torvex: " << why << "\n";
            return EXIT_OUTPUT;
        }
    }
    // A separate loop, so the names are printed only once all four files are in place; a failure
    // above returns without listing any.
    for (const auto& [name, text] : outputs) out << "written: " << (dir / name).string() << "\n";
    return 0;
}

// Works in the order refuse, resume, compute, write: the shard option and the design are checked
// before the folder is made, so a refusal at that stage leaves the disk untouched. The checkpoint
// is looked at next, and only the pairs it lacks are computed.
int run_design(const SimulateOptions& o, std::ostream& out, std::ostream& err) {
    ShardSpec shard;
    if (!o.shard.empty()) {
        const std::optional<ShardSpec> s = parse_shard(o.shard);
        if (!s) {
            err << "torvex: --shard takes I/N with 1 <= I <= N, not \"" << o.shard << "\"\n";
            return EXIT_REFUSED;
        }
        shard = *s;
    }
    std::string bytes;
    if (!read_file(o.design, {16 * files::MIB, 1 * files::MIB, "design files"}, "the design file", bytes,
                   err))
        return EXIT_REFUSED;
    const DesignReading reading = read_design_text(o.design, bytes);
    if (!reading.faults.empty()) {
        for (const Diagnostic& d : reading.faults) err << d.text() << "\n";
        err << "torvex: the design was refused (" << reading.faults.size()
            << (reading.faults.size() == 1 ? " fault" : " faults") << "); nothing was written\n";
        return EXIT_REFUSED;
    }
    const Design& design = reading.design;
    // A design given as a bare file name has an empty parent path. `dir` then stays empty, the
    // outputs get relative names in the current folder, and the calls that need a real folder name
    // treat the empty case separately.
    const fs::path dir = o.out.empty() ? fs::path(o.design).parent_path() : fs::path(o.out);
    std::error_code error;
    if (!dir.empty()) fs::create_directories(dir, error);
    if (error) {
        err << "torvex: cannot make the folder " << dir.string() << ": " << error.message() << "\n";
        return EXIT_OUTPUT;
    }

    // This run's pairs: every pair, or every count-th from the index-th.
    const std::uint64_t pairs = std::uint64_t{design.replications} * design.conditions.size();
    std::vector<std::uint64_t> mine;
    for (std::uint64_t p = 0; p < pairs; ++p)
        if (shard.count == 0 || p % shard.count == shard.index - 1) mine.push_back(p);

    // These fields identify the run and go into each checkpoint and shard result. The design's
    // full text is among them because merge_shards rebuilds the design from it, without the design
    // file.
    Partial partial;
    partial.design_name = fs::path(o.design).filename().string();
    partial.design_text = bytes;
    partial.fingerprint = fingerprint(design);
    partial.seed = design.seed;
    partial.shard = shard.index;
    partial.shards = shard.count;

    // A checkpoint of this run (the same design, seed and shard) gives the
    // pairs already made; one of anything else is refused, never replaced.
    const fs::path checkpoint =
        dir / (shard.count == 0 ? std::string("checkpoint.json") : "checkpoint-" + shard_name(shard) + ".json");
    // A run killed while it wrote its checkpoint leaves the temporary file
    // (write_atomically's name with another process's id): removed here.
    const std::string leftover = "." + checkpoint.filename().string() + ".tmp-";
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.empty() ? fs::path(".") : dir, error))
        if (entry.path().filename().string().starts_with(leftover)) fs::remove(entry.path(), error);
    // Keyed by pair number, so walking it gives the records in pair order, whatever mixture of
    // resumed and new pairs it holds.
    std::map<std::uint64_t, PairRecord> done;
    if (fs::exists(checkpoint)) {
        std::string text, why;
        if (!read_file(checkpoint.string(), PARTIAL_BOUNDS, "the checkpoint", text, err)) return EXIT_REFUSED;
        const std::optional<Partial> before = read_partial(text, why);
        if (!before || before->fingerprint != partial.fingerprint || before->seed != partial.seed ||
            before->shard != partial.shard || before->shards != partial.shards) {
            err << "torvex: " << checkpoint.string() << ": "
                << (before ? "the checkpoint of another design, seed or shard" : why)
                << "; remove it to start this run afresh\n";
            return EXIT_REFUSED;
        }
        for (const PairRecord& r : before->records)
            done[std::uint64_t{r.condition} * design.replications + r.replication] = r;
        out << "resumed: " << done.size() << " of " << mine.size() << " replications from "
            << checkpoint.string() << "\n";
    }
    std::vector<std::uint64_t> todo;
    for (const std::uint64_t p : mine)
        if (done.count(p) == 0) todo.push_back(p);

    // A test's interruption: stop (as a killed run would) once this many
    // more pairs are made, their checkpoint written.
    std::uint64_t stop_after = 0;
    if (const char* stop = std::getenv("TORVEX_SIMULATE_STOP_AFTER"); stop != nullptr && *stop != '\0')
        stop_after = std::strtoull(stop, nullptr, 10);

    // Copies the records instead of moving them, since `done` is still needed for later
    // checkpoints and the final result. The list is cleared first because each checkpoint holds
    // the whole progress so far, not an addition to the last one.
    auto checkpoint_now = [&]() {
        partial.records.clear();
        for (const auto& [p, r] : done) partial.records.push_back(r);
        std::string why;
        if (!write_atomically(checkpoint, partial_json(partial), why)) {
            err << "torvex: " << why << "\n";
            return false;
        }
        return true;
    };
    // Blocks of 16 replications a thread: each block waits for its slowest
    // replication, a wait that is a smaller share of a longer block.
    const std::size_t block = std::max<std::size_t>(16, 16 * static_cast<std::size_t>(parallel::threads()));
    std::uint64_t made = 0;
    auto last_checkpoint = std::chrono::steady_clock::now();
    // `first` advances inside the body by the size of the block actually made, which may be cut
    // short by the end of the list or by the stop.
    for (std::size_t first = 0; first < todo.size();) {
        std::size_t n = std::min(block, todo.size() - first);
        // The subtraction cannot wrap: a pass that reaches `stop_after` either returns or has
        // finished the list, so here `made` is smaller. With a stop after 20 and blocks of 16, the
        // passes make 16 and then 4.
        if (stop_after > 0) n = static_cast<std::size_t>(std::min<std::uint64_t>(n, stop_after - made));
        // Each worker writes only its own element, so no lock is needed. The shared map `done` is
        // filled after the parallel loop, on the calling thread.
        std::vector<PairRecord> records(n);
        parallel::for_each(
            n, 1,
            [&](std::size_t k) {
                const std::uint64_t p = todo[first + k];
                records[k] = run_pair(design, static_cast<std::uint32_t>(p / design.replications),
                                      static_cast<std::uint32_t>(p % design.replications));
            },
            0, parallel::Start::AtOnce);
        for (std::size_t k = 0; k < n; ++k) done[todo[first + k]] = std::move(records[k]);
        first += n;
        made += n;
        const bool stopping = stop_after > 0 && made >= stop_after;
        // The whole checkpoint is written each time, so not more often than
        // every CHECKPOINT_SECONDS: a long study's checkpoint grows large.
        const auto now = std::chrono::steady_clock::now();
        // A stop forces a checkpoint whatever the clock says, since the run is about to return.
        // After the last block none is written, because the result itself follows.
        if (first < todo.size() && (stopping || now - last_checkpoint >= CHECKPOINT_SECONDS)) {
            if (!checkpoint_now()) return EXIT_OUTPUT;
            last_checkpoint = now;
        }
        // A stop that falls on the last pair is no interruption: with 20 pairs to do and a stop
        // after 20, the run goes on to write its results and returns 0.
        if (stopping && first < todo.size()) {
            err << "torvex: stopped after " << made << " replications (TORVEX_SIMULATE_STOP_AFTER); "
                << "run again to resume from " << checkpoint.string() << "\n";
            return EXIT_STOPPED;
        }
    }
    partial.records.clear();
    // The records can be moved out now, as no further checkpoint will read `done`.
    for (auto& [p, r] : done) partial.records.push_back(std::move(r));
    int status = 0;
    if (shard.count == 0) {
        status = write_study(design, partial.records, dir, out, err);
    } else {
        // merge_shards builds the same name when it lists missing shards, so a change here belongs
        // there too.
        const fs::path result = dir / ("shard-" + shard_name(shard) + ".json");
        std::string why;
        if (!write_atomically(result, partial_json(partial), why)) {
            err << "torvex: " << why << "\n";
            return EXIT_OUTPUT;
        }
        out << "written: " << result.string() << " (" << partial.records.size() << " of " << pairs
            << " replications)\n";
    }
    // Removed only once the results are in place. If writing them fails, any checkpoint stays, and
    // the next run computes only the pairs it does not hold.
    if (status == 0) fs::remove(checkpoint, error);
    return status;
}

// Reads all the shards before giving up, so one call reports the faults of every file. Later
// checks then rely on what the loop established: the accepted shards share one fingerprint, seed
// and shard count, no index occurs twice, and the count is not 0.
int merge_shards(const SimulateOptions& o, std::ostream& out, std::ostream& err) {
    if (o.out.empty()) {
        err << "torvex: simulate --merge needs --out DIR, the folder of the study's files\n";
        return EXIT_REFUSED;
    }
    std::vector<Partial> shards;
    std::map<std::uint32_t, std::string> seen;  // shard index -> its file
    bool refused = false;
    for (const std::string& path : o.merge) {
        std::string text, why;
        if (!read_file(path, PARTIAL_BOUNDS, "the shard", text, err)) {
            refused = true;
            continue;
        }
        std::optional<Partial> p = read_partial(text, why);
        if (!p) {
            err << "torvex: " << path << ": " << why << "\n";
            refused = true;
            continue;
        }
        if (p->shards == 0) {
            err << "torvex: " << path << ": a whole run's checkpoint, not a shard\n";
            refused = true;
            continue;
        }
        if (!shards.empty()) {
            const Partial& first = shards.front();
            // The map is ordered by shard index, so this may be a different file from the one
            // `first` came from. The values quoted with it still hold, as all accepted shards
            // agree on them.
            const std::string& first_path = seen.begin()->second;
            std::string why_not;
            if (p->fingerprint != first.fingerprint)
                why_not = "a shard of another design (fingerprint " + p->fingerprint + ", not " +
                          first.fingerprint + " of " + first_path + ")";
            else if (p->seed != first.seed)
                why_not = "a shard of another seed (" + std::to_string(p->seed) + ", not " +
                          std::to_string(first.seed) + " of " + first_path + ")";
            else if (p->shards != first.shards)
                why_not = "one of " + std::to_string(p->shards) + " shards, not of " +
                          std::to_string(first.shards) + " as " + first_path;
            if (!why_not.empty()) {
                err << "torvex: " << path << ": " << why_not << "\n";
                refused = true;
                continue;
            }
        }
        if (const auto twice = seen.find(p->shard); twice != seen.end()) {
            err << "torvex: " << path << ": shard " << p->shard << " of " << p->shards
                << " is given twice (also " << twice->second << ")\n";
            refused = true;
            continue;
        }
        seen[p->shard] = path;
        shards.push_back(std::move(*p));
    }
    if (!refused && shards.empty()) {
        err << "torvex: simulate --merge: no shards given\n";
        return EXIT_REFUSED;
    }
    // A shard whose file was refused above also counts as missing. With only shards 1 and 3 of 4
    // accepted, the message lists shard-2-of-4.json and shard-4-of-4.json.
    if (!shards.empty() && seen.size() < shards.front().shards) {
        std::string missing;
        std::size_t count = 0;
        for (std::uint32_t i = 1; i <= shards.front().shards; ++i)
            if (seen.count(i) == 0) {
                if (count++ > 0) missing += ", ";
                missing += "shard-" + std::to_string(i) + "-of-" + std::to_string(shards.front().shards) + ".json";
            }
        err << "torvex: simulate --merge: " << count << " of " << shards.front().shards
            << " shards missing: " << missing << "\n";
        refused = true;
    }
    if (refused) {
        err << "torvex: the shards were refused; nothing was written\n";
        return EXIT_REFUSED;
    }
    const Partial& first = shards.front();
    const DesignReading reading = read_design_text(first.design_name, first.design_text);
    // The fingerprint is computed anew from the text the shard holds, so the records are combined
    // only under the design they claim to belong to.
    if (!reading.faults.empty() || fingerprint(reading.design) != first.fingerprint) {
        err << "torvex: " << seen.begin()->second << ": the design it holds does not read back as its "
            << "fingerprint says; nothing was written\n";
        return EXIT_REFUSED;
    }
    const Design& design = reading.design;
    std::map<std::uint64_t, PairRecord> all;
    for (Partial& p : shards)
        for (PairRecord& r : p.records) {
            const std::uint64_t key = std::uint64_t{r.condition} * design.replications + r.replication;
            // Both bounds are needed, because a replication out of range would pass as a pair of
            // the next condition: with 100 replications, condition 0 and replication 150 give key
            // 150, which is condition 1, replication 50. The remainder test then refuses a pair
            // that belongs to another shard, and the count test one that occurs twice.
            if (r.condition >= design.conditions.size() || r.replication >= design.replications ||
                key % p.shards != p.shard - 1 || all.count(key) > 0) {
                err << "torvex: " << seen[p.shard] << ": holds a replication that is not its own; "
                    << "nothing was written\n";
                return EXIT_REFUSED;
            }
            all[key] = std::move(r);
        }
    const std::uint64_t pairs = std::uint64_t{design.replications} * design.conditions.size();
    // The keys are distinct and in range by now, so an equal count proves that no pair is absent.
    if (all.size() != pairs) {
        err << "torvex: the shards hold " << all.size() << " of the design's " << pairs
            << " replications (a shard cut short); nothing was written\n";
        return EXIT_REFUSED;
    }
    std::vector<PairRecord> records;
    records.reserve(all.size());
    for (auto& [key, r] : all) records.push_back(std::move(r));
    std::error_code error;
    // The folder is made only here, after the last check, which keeps the "nothing was written" of
    // the refusals above true.
    fs::create_directories(o.out, error);
    if (error) {
        err << "torvex: cannot make the folder " << o.out << ": " << error.message() << "\n";
        return EXIT_OUTPUT;
    }
    return write_study(design, records, o.out, out, err);
}

}  // namespace

int simulate_command(const SimulateOptions& o, std::ostream& out, std::ostream& err) {
    // A merge takes its design from the shards themselves, so a design or --shard given beside it
    // is refused instead of ignored.
    if (!o.merge.empty()) {
        if (!o.design.empty() || !o.shard.empty()) {
            err << "torvex: simulate --merge takes shards and --out, not a design or --shard\n";
            return EXIT_REFUSED;
        }
        return merge_shards(o, out, err);
    }
    if (o.design.empty()) {
        err << "torvex: simulate: the design file DESIGN is required (or --merge SHARD...)\n";
        return EXIT_REFUSED;
    }
    return run_design(o, out, err);
}

}  // namespace torvex::simulate
