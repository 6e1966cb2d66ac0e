/*
 * Turns a Partial into one line of JSON and back again. The writer and reader share the kind text
 * and the key names, and each record's sums travel as bare arrays whose positions carry the
 * meaning, so a change on one side needs the same change on the other. The reader either fills a
 * whole Partial or gives nothing with a reason.
 */
#include "simulate/partial.hpp"

#include <nlohmann/json.hpp>

namespace torvex::simulate {

using nlohmann::ordered_json;

constexpr const char* PARTIAL_KIND = "torvex simulate partial result";

std::string partial_json(const Partial& p) {
    ordered_json j;
    j["kind"] = PARTIAL_KIND;
    j["design_name"] = p.design_name;
    j["fingerprint"] = p.fingerprint;
    j["seed"] = p.seed;
    j["shard"] = p.shard;
    j["shards"] = p.shards;
    j["design_text"] = p.design_text;
    ordered_json records = ordered_json::array();
    for (const PairRecord& r : p.records) {
        ordered_json sums = ordered_json::array();
        // One inner array per quantity, in the order count, error, squared, with_se, covered;
        // read_partial picks them up by index 0 to 4.
        for (const Sums& s : r.sums) sums.push_back({s.count, s.error, s.squared, s.with_se, s.covered});
        records.push_back({{"condition", r.condition},
                           {"replication", r.replication},
                           {"status", r.status},
                           {"decisions", r.decisions},
                           {"sums", sums}});
    }
    j["records"] = records;
    return j.dump() + "\n";
}

std::optional<Partial> read_partial(const std::string& text, std::string& why) {
    try {
        const ordered_json j = ordered_json::parse(text);
        // The object test comes first because value() throws on anything but an object; a missing
        // kind reads as an empty text and so fails the comparison.
        if (!j.is_object() || j.value("kind", "") != PARTIAL_KIND) {
            why = "not a partial result of torvex simulate";
            return std::nullopt;
        }
        Partial p;
        p.design_name = j.at("design_name").get<std::string>();
        p.design_text = j.at("design_text").get<std::string>();
        p.fingerprint = j.at("fingerprint").get<std::string>();
        p.seed = j.at("seed").get<std::uint64_t>();
        p.shard = j.at("shard").get<std::uint32_t>();
        p.shards = j.at("shards").get<std::uint32_t>();
        for (const ordered_json& r : j.at("records")) {
            PairRecord record;
            record.condition = r.at("condition").get<std::uint32_t>();
            record.replication = r.at("replication").get<std::uint32_t>();
            record.status = r.at("status").get<std::string>();
            record.decisions = r.at("decisions").get<std::string>();
            const ordered_json& sums = r.at("sums");
            // record.sums has QUANTITY_COUNT places, so another length is refused before the loop
            // fills them by index.
            if (sums.size() != QUANTITY_COUNT) throw std::runtime_error("a record's sums are not 5");
            for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
                const ordered_json& s = sums.at(q);
                record.sums[q] = {s.at(0).get<double>(), s.at(1).get<double>(), s.at(2).get<double>(),
                                  s.at(3).get<double>(), s.at(4).get<double>()};
            }
            p.records.push_back(std::move(record));
        }
        return p;
    } catch (const std::exception& e) {
        // Syntax errors, missing keys, values of the wrong type and the throw above all end here,
        // so a bad text gives a reason and not an exception.
        why = std::string("not a partial result of torvex simulate (") + e.what() + ")";
        return std::nullopt;
    }
}

}  // namespace torvex::simulate
