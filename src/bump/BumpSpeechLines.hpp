#pragma once
// Every line the pets say during a bump visit, and the peer pet's default title. Each is
// looked up in the installed string table with its comment; without a translation the
// Chinese source text is the line.
#include <string>

namespace nappaw {

enum class BumpSpeechLine {
    firstNoseBoop,     // linking with a known peer; a nose boop with one pet on the stage
    againNoseBoop,     // a nose boop with two pets on the stage
    wokeUp,            // a nose boop or a tap finds a pet asleep or waking
    someoneNearby,     // the first lookout of an approach
    driftedApart,      // the link breaks
    goingOver,         // the home pet sets off toward the peer
    cameBack,          // the home pet turned back before crossing, or arrived back
    backToNest,        // the home pet comes home by itself or while not linked
    guestArrived,      // a guest pet arrives
};

std::string bumpSpeechLine(BumpSpeechLine line);

// "朋友的猫": the peer pet's title before its hello is known.
std::string bumpDefaultPeerPetTitle();

}  // namespace nappaw
