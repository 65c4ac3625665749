#pragma once
// UIBg: marks a background object; no fields and no behaviour.
#include "core/Component.h"

class UIBg : public eng::Component {};
