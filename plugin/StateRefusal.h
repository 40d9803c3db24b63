#pragma once

// Why the state reader refused a chunk; it then changed nothing.
enum class StateRefusal {
    None,             // not refused
    CutShort,         // the bytes end before the state they begin
    Damaged,          // a state text that is not valid JSON, or holds a value of the wrong type
    ValueOutOfRange,  // a number in a state text beyond what a double holds
    NotThisPlugins,   // neither a state text nor a raw parameter block with every value in range
};
