#pragma once

// Whether the Ogg file open at descriptor holds streams one after another (a chain, as files joined end to end and
// stream captures are), of which libsndfile reads only the first. Streams that begin together at the start, as a
// skeleton or a video beside the audio do, are no chain.
bool IsChainedOgg(int descriptor);
