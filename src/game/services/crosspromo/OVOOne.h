// A record of the older single-advert format, kept for the data that still carries it.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace rc {

struct OVOOne {
    std::string ID, LinkAndroid, LinkIos, ImagePub, ImageIcon, txt1, txt2, txt3;
    std::string showString() const {
        return ID + " - " + LinkAndroid + " - " + LinkIos + " - " + ImagePub + " - " + ImageIcon + " - " + txt1 +
               " - " + txt2 + " - " + txt3;
    }
};

// Marks an object of the cross-promotion pages; it has no behaviour.
class OVOPerso : public Component {};

}  // namespace rc
