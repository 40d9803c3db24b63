/*
 * Converts a learning model's AutoSetState to and from JSON by walking the field tables, so
 * writing and reading cover the same keys. Writing puts the top-level numbers and flag in one
 * object and nests the time-constant and analyser records under their own keys. Reading uses one
 * FieldReader per object: absent keys take the table's fallback, and a value of the wrong JSON
 * type ends with WrongType. Values that are non-finite, beyond 32 bits or failing IsUsableSnapshot
 * yield Unusable. state is filled as reading goes, so it may be partly written whatever the
 * result.
 */
#include "plugin/SnapshotJson.h"

#include <cmath>
#include <limits>

#include "plugin/StateChunkFields.h"

using nlohmann::json;

namespace {

// Picks the tables by record type at compile time; any record other than the two named ones is
// written with the analyser tables.
template <class Record>
void WriteFields(const Record& record, json& out)
{
    if constexpr (std::is_same_v<Record, AutoSetState>) {
        for (const auto& field : kSnapshotNumbers) out[field.key] = record.*field.member;
        for (const auto& field : kSnapshotFlags) out[field.key] = record.*field.member;
    } else if constexpr (std::is_same_v<Record, AutoTimeCostant>) {
        for (const auto& field : kTimeConstantFlags) out[field.key] = record.*field.member;
        for (const auto& field : kTimeConstantNumbers) out[field.key] = record.*field.member;
    } else {
        for (const auto& field : kAnalyzerIntegers) out[field.key] = record.*field.member;
        for (const auto& field : kAnalyzerFlags) out[field.key] = record.*field.member;
        for (const auto& field : kAnalyzerNumbers) out[field.key] = record.*field.member;
    }
}

// Reads one stored object field by field; the first wrong type ends the reading.
class FieldReader {
public:
    // Keeps a reference, so the JSON object must outlive the reader.
    explicit FieldReader(const json& object) : object(object) {}

    template <class Record>
    void Numbers(Record& record, const StoredField<Record, double>* begin, const StoredField<Record, double>* end)
    {
        // Reading stops at the first wrong type, leaving later fields untouched. A non-finite
        // value is still stored, but it clears usable.
        for (auto field = begin; field != end && !wrongType; ++field) {
            const json* value = Find(field->key);
            if (!value) {
                record.*field->member = field->fallback;
            } else if (value->is_number()) {
                record.*field->member = value->get<double>();
                usable = usable && std::isfinite(record.*field->member);
            } else {
                wrongType = true;
            }
        }
    }

    template <class Record>
    void Flags(Record& record, const StoredField<Record, bool>* begin, const StoredField<Record, bool>* end)
    {
        for (auto field = begin; field != end && !wrongType; ++field) {
            const json* value = Find(field->key);
            if (!value) {
                record.*field->member = field->fallback;
            } else if (value->is_boolean()) {
                record.*field->member = value->get<bool>();
            } else {
                wrongType = true;
            }
        }
    }

    template <class Record>
    void Integers(Record& record, const StoredInteger<Record>* begin, const StoredInteger<Record>* end)
    {
        for (auto field = begin; field != end && !wrongType; ++field) {
            const json* value = Find(field->key);
            if (!value) {
                record.*field->member = field->fallback;
            } else if (value->is_boolean() && field->acceptsBoolean) {
                record.*field->member = value->get<bool>() ? 1 : 0;
            } else if (value->is_number()) {
                // Truncates toward zero: 3.9 gives 3 and -2.5 gives -2. A value such as 3e9 is
                // outside int32 range, so the fallback is stored and usable turns false.
                const double truncated = std::trunc(value->get<double>());
                const bool fits = truncated >= std::numeric_limits<int32_t>::min() &&
                                  truncated <= std::numeric_limits<int32_t>::max();
                usable = usable && fits;
                record.*field->member = fits ? static_cast<int32_t>(truncated) : field->fallback;
            } else {
                wrongType = true;
            }
        }
    }

    // Public so that SnapshotFromJson can test each reader after its calls.
    bool wrongType = false;
    bool usable = true;

private:
    const json* Find(const char* key) const
    {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    const json& object;
};

// What could crash or poison the model: beyond that, a stored value is taken as it is, also outside the model's
// ranges (a model publishes such values itself while it glides into its range). Non-finite numbers and integers
// beyond 32 bits are caught as they are read.
bool IsUsableSnapshot(const AutoSetState& state)
{
    const DynamicsAnalyzer& analyzer = state.dynamicsAnalyzer;
    // Ratios of at least 1, a convergence level within 0 to 1, and an analyser rate between 1 and
    // kMaxSampleRate.
    return state.recommendedRatio >= 1.0 && state.convergenceLevel >= 0.0 && state.convergenceLevel <= 1.0 &&
           analyzer.sampleRate >= 1 && analyzer.sampleRate <= DynamicsAnalyzer::kMaxSampleRate &&
           analyzer.recommendedRatio >= 1 && analyzer.lastStableRatio >= 1;
}

template <class Record, std::size_t N>
constexpr const Record* End(const Record (&fields)[N])
{
    return fields + N;
}

}  // namespace

json SnapshotToJson(const AutoSetState& state)
{
    json block = json::object();
    WriteFields(state, block);
    // Only models holding something learned are written, so every written block counts as valid audio.
    block["hasValidAudio"] = true;
    // operator[] creates the nested object before WriteFields fills it.
    WriteFields(state.autoTimeConstant, block["autoTimeConstant"]);
    WriteFields(state.dynamicsAnalyzer, block["dynamicsAnalyzer"]);
    return block;
}

SnapshotReading SnapshotFromJson(const json& block, AutoSetState& state)
{
    if (!block.is_object()) {
        return SnapshotReading::WrongType;
    }
    FieldReader top(block);
    top.Numbers(state, kSnapshotNumbers, End(kSnapshotNumbers));
    top.Flags(state, kSnapshotFlags, End(kSnapshotFlags));
    if (top.wrongType) {
        return SnapshotReading::WrongType;
    }
    bool usable = top.usable;

    // An absent record reads as an empty object: every field takes its default.
    const json empty = json::object();
    // An absent key yields the empty object, so its fields take their defaults. A present key that
    // is not an object yields nullptr, which the callers turn into WrongType.
    const auto nested = [&](const char* key) -> const json* {
        const auto it = block.find(key);
        return it == block.end() ? &empty : (it->is_object() ? &*it : nullptr);
    };

    const json* timeConstantObject = nested("autoTimeConstant");
    if (!timeConstantObject) {
        return SnapshotReading::WrongType;
    }
    FieldReader timeConstant(*timeConstantObject);
    timeConstant.Flags(state.autoTimeConstant, kTimeConstantFlags, End(kTimeConstantFlags));
    timeConstant.Numbers(state.autoTimeConstant, kTimeConstantNumbers, End(kTimeConstantNumbers));

    const json* analyzerObject = nested("dynamicsAnalyzer");
    if (timeConstant.wrongType || !analyzerObject) {
        return SnapshotReading::WrongType;
    }
    FieldReader analyzer(*analyzerObject);
    analyzer.Integers(state.dynamicsAnalyzer, kAnalyzerIntegers, End(kAnalyzerIntegers));
    analyzer.Flags(state.dynamicsAnalyzer, kAnalyzerFlags, End(kAnalyzerFlags));
    analyzer.Numbers(state.dynamicsAnalyzer, kAnalyzerNumbers, End(kAnalyzerNumbers));
    if (analyzer.wrongType) {
        return SnapshotReading::WrongType;
    }
    // Usability is judged only after every record has been read with the right types.
    usable = usable && timeConstant.usable && analyzer.usable && IsUsableSnapshot(state);
    return usable ? SnapshotReading::Complete : SnapshotReading::Unusable;
}
