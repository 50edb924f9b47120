/*
 * Lets shapes query a CColorAnalyzer through the ShapeAnalysis interface by forwarding to the
 * bound analyzer. The pointer starts null and is not owned, so Bind must supply an analyzer before
 * the first query and that analyzer must outlive its use here.
 */
#pragma once
// The colour analyser of the frame as the shapes read it.
#include "audio/ColorAnalyzer.h"
#include "visual/shapes/ShapeInputs.h"

namespace vtn::visual {

class ColorAnalysisFeed : public ShapeAnalysis {
public:
    void Bind(const CColorAnalyzer* analyzer) { m_analyzer = analyzer; }
    const CColorAnalyzer* Bound() const { return m_analyzer; }

    int ShapeRecordCount() const override { return m_analyzer->shapeRecordCount(); }
    ShapeRecord ShapeRecordAt(int index) const override {
        // The fields are passed by position, so their order must match ShapeRecord's members.
        const ColorPeak& p = m_analyzer->shapeRecords()[index];
        return {p.bin, p.level, p.pan, p.frequency, p.red, p.green, p.blue};
    }
    bool MainTone() const override { return m_analyzer->mainTone() == 1; }
    uint16_t WaveLength(int index) const override {
        // The index is narrowed to eight bits: 256 would become 0.
        return m_analyzer->GetWaveLength(static_cast<uint8_t>(index));
    }
    void GenerateWave(int index, double* out, float scale, uint16_t mode) const override {
        m_analyzer->GenerateWave(static_cast<uint8_t>(index), out, scale, mode);
    }

private:
    const CColorAnalyzer* m_analyzer{};
};

}  // namespace vtn::visual
