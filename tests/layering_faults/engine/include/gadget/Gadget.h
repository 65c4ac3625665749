// A public header folder without a rule.
#pragma once
