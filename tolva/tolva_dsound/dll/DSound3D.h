/*
 * Declares the two objects that place sound in space, each holding one sound-service interface
 * through a SoundHandle. A 3D buffer is created from the handle of a secondary buffer, and the
 * listener from the handle of the primary buffer, so those must exist first. Setters and getters
 * then work on separate pending and current values. Neither class takes a lock itself, unlike the
 * streaming buffer in DSound.h.
 */
#pragma once
// The 3D buffer and 3D listener. Their setters are deferred: nothing takes effect until the
// listener's update commits them all.
#include "tolva/common/ModuleObject.h"
#include "tolva/tolva_dsound/dll/SoundHandle.h"

namespace tolva_dsound {

// Holds the 3D side of one sound only: starting, stopping and filling it stay with the
// DSoundSBuffer whose getHandle result went to create.
class DSound3DBuffer final : public tolva::ModuleObjectHeader<vorn::IAudioOut3DBuffer> {
public:
    DSound3DBuffer();

    void release() override;
    bool create(void* secondaryBuffer) override;
    void* getHandle() override;
    bool setMode(uint mode) override;
    bool getMode(uint* mode) override;
    bool setPosition(float x, float y, float z) override;
    bool getPosition(float* x, float* y, float* z) override;
    bool setMaxDistance(float distance) override;
    bool getMaxDistance(float* distance) override;
    bool setMinDistance(float distance) override;
    bool getMinDistance(float* distance) override;
    bool getConeAngles(uint* inside, uint* outside) override;
    bool getConeOrientation(float* x, float* y, float* z) override;
    bool getConeOutsideVolume(int* volume) override;
    // Whole degrees from 0 to 360, with inside no wider than outside; otherwise false and nothing
    // is stored.
    bool setConeAngles(uint inside, uint outside) override;
    bool setConeOrientation(float x, float y, float z) override;
    bool setConeOutsideVolume(int volume) override;
    bool getVelocity(float* x, float* y, float* z) override;
    bool setVelocity(float x, float y, float z) override;

private:
    SoundHandle<vtn::sound::Buffer3D> m_buffer;
};

class DSoundListener3D final : public tolva::ModuleObjectHeader<vorn::IAudioOutListener3D> {
public:
    DSoundListener3D();

    void release() override;
    bool create(void* primaryBuffer) override;
    void* getHandle() override;
    bool setDistanceFactor(float factor) override;
    bool getDistanceFactor(float* factor) override;
    bool setDopplerFactor(float factor) override;
    bool getDopplerFactor(float* factor) override;
    bool setRolloffFactor(float factor) override;
    bool getRolloffFactor(float* factor) override;
    bool setOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                        float topZ) override;
    bool getOrientation(float* frontX, float* frontY, float* frontZ, float* topX, float* topY,
                        float* topZ) override;
    bool setPosition(float x, float y, float z) override;
    bool getPosition(float* x, float* y, float* z) override;
    bool getVelocity(float* x, float* y, float* z) override;
    bool setVelocity(float x, float y, float z) override;
    // Call once after a batch of changes to the listener or to 3D buffers; their setters have no
    // commit of their own.
    bool update() override;

private:
    SoundHandle<vtn::sound::Listener3D> m_listener;
};

}  // namespace tolva_dsound
