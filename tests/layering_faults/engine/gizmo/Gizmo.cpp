// A module without a rule.
