// Any preset (its text form and a raw add-on block, as preset files carry it) drives every shape
// kind through updates and ageing without a crash or undefined arithmetic.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/profile/YProfile.h"
#include "visual/preset/PresetText.h"
#include "visual/shapes/ShapeAmeba.h"
#include "visual/shapes/ShapeColorStove.h"
#include "visual/shapes/ShapeKinds.h"
#include "visual/shapes/ShapeOriginal.h"
#include "visual/shapes/ShapeSonicRadar.h"
#include "visual/shapes/ShapeSpread.h"
#include "visual/shapes/ShapeStarGate.h"
#include "visual/shapes/tests/FakeShapeInputs.h"

using namespace vtn::visual;

namespace {

// Appends the frame and ages the list now, later and much later.
template <typename Kind>
void Age(CShape& shape, double now) {
    // A shape of another type yields null here and the call ends, so the caller can offer each
    // shape to the whole row of Age calls without knowing its kind.
    auto* kind = dynamic_cast<Kind*>(&shape);
    if (kind == nullptr) return;
    using Element = std::remove_const_t<std::remove_pointer_t<decltype(kind->GetVertexBuffer())>>;
    // Element is taken from the getter's return type because the kinds keep different element
    // structs; the const_cast is there because Animate takes a writable pointer.
    kind->Animate(const_cast<Element*>(kind->GetVertexBuffer()), kind->GetElementCount());
    // The clock is in milliseconds: the same instant, a quarter of a second on, then 10,000
    // seconds on.
    for (double t : {now, now + 250.0, now + 1.0e7}) {
        kind->Walk(t, [](auto&, const AgedElement&, bool) {});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AddonSettings addon;
    // Shorter input would make memcpy read past its end and the unsigned text length below wrap
    // round to a huge number.
    if (size < sizeof addon) return 0;
    // Raw bytes go straight into the fields, so floats may be NaN or infinite and integers may be
    // negative or huge.
    std::memcpy(&addon, data, sizeof addon);
    YProfile profile;
    profile.LoadFromBuffer(reinterpret_cast<const char*>(data + sizeof addon),
                           static_cast<unsigned>(size - sizeof addon), 0);
    PresetRecord record;
    ReadPresetSection(profile, "Preset1", record);

    test::FakeServices services;
    services.liveAddon = addon;
    services.midi = true;
    test::FakeAnalysis analysis;
    for (int hz : {30, 262, 440, 3000, 15000}) {
        analysis.records.push_back({hz, 40.0f, 0.0f, float(hz), 200, 100, 50});
    }
    std::vector<double> left(20000, 0.5), right(20000, -0.5);
    for (int kind = 0; kind < kShapeKindCount; ++kind) {
        auto shape = CreateShapeKind(kind);
        // All kinds share one record, so whatever a shape writes into it is still there for the
        // next kind.
        shape->SetPresetRecord(&record);
        shape->SetAddonSettings(&addon);
        shape->SetViewParams(640, 480, 1024, 512);
        shape->SetFormat(2, 44100);
        shape->SetSpectrum(left.data(), right.data());
        shape->SetColorAnalysis(&analysis);
        int flags[CShape::kUIFlagCount] = {};
        shape->GetUIFlags(flags, record);
        shape->Update();
        shape->GetAnimateSteps();
        Age<CShapeOriginal>(*shape, services.now);
        Age<CShapeStarGate>(*shape, services.now);
        Age<CShapeLaser>(*shape, services.now);
        Age<CShapeAmeba>(*shape, services.now);
        Age<CShapeSonicRadar>(*shape, services.now);
        Age<CShapeColorStove>(*shape, services.now);
        Age<CShapeSpread>(*shape, services.now);
        if (auto* original = dynamic_cast<CShapeOriginal*>(shape.get())) {
            // The second call starts from whatever state the first one left.
            original->ComputeFeedbackQuad();
            original->ComputeFeedbackQuad();
        }
    }
    return 0;
}
