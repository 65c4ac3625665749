// Registers the diagnostics subsystem's classes with reflection; nothing else.
#include "core/Bind.h"
#include "diagnostics/ExampleClass.h"
#include "diagnostics/fps.h"
#include "diagnostics/testers.h"
#include "diagnostics/uitestt.h"

// Each string repeats its class's name letter for letter. Several names differ by a single
// character, such as uitest and uitestt or testt and testt2, so a slip here would register the
// wrong name.
void registerDiagnostics() {
    eng::registerComponent<fps>("fps");
    eng::registerComponent<uitestt>("uitestt");
    eng::registerComponent<uitest>("uitest");
    eng::registerComponent<testt2>("testt2");
    eng::registerComponent<phytest>("phytest");
    eng::registerComponent<ExampleClass>("ExampleClass");
    eng::registerComponent<debugu>("debugu");
    eng::registerComponent<dontdestry>("dontdestry");
    eng::registerComponent<testt>("testt");
}
