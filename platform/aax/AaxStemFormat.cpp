/*
 * Maps a bus's channel count to the host's stem layout; 7, 0, negative counts and counts above 8
 * get AAX_eStemFormat_None.
 */
#include "platform/aax/AaxTypes.h"

AAX_EStemFormat AaxStemFormatForChannelCount(int channelCount) {
    switch (channelCount) {
        case 1: return AAX_eStemFormat_Mono;
        case 2: return AAX_eStemFormat_Stereo;
        case 3: return AAX_eStemFormat_LCR;
        case 4: return AAX_eStemFormat_Quad;
        case 5: return AAX_eStemFormat_5_0;
        case 6: return AAX_eStemFormat_5_1;
        case 8: return AAX_eStemFormat_7_1_DTS;
        default: return AAX_eStemFormat_None;
    }
}
