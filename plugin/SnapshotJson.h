#pragma once

#include <nlohmann/json.hpp>

#include "engine/AutoSetCompressor.h"

// A learning model's snapshot in its stored JSON form (the keys of StateChunkFields.h).
nlohmann::json SnapshotToJson(const AutoSetState& state);

enum class SnapshotReading {
    Complete,   // every value taken (absent keys took their defaults)
    WrongType,  // a key holds a value of the wrong JSON type: the whole text is refused
    Unusable,   // well-typed but not a state the model can hold (see IsUsableSnapshot)
};

// Fills state from a stored model block. The analyser comes without its window.
SnapshotReading SnapshotFromJson(const nlohmann::json& block, AutoSetState& state);
