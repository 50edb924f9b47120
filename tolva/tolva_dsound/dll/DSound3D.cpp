/*
 * Carries 3D settings between the engine's interfaces and the sound service. Setters write to the
 * pending record of a 3D buffer or listener, while getters read the current one, so a value just
 * set is not read back until the listener's update has run. Calls return false while nothing is
 * held, and getters also when given a null pointer. Only the cone angles and the cone's outside
 * volume are checked against a range; the other setters store what they are given.
 */
#include "tolva/tolva_dsound/dll/DSound3D.h"

namespace tolva_dsound {

using vtn::sound::SoundObject;
using vtn::sound::Vector3;

namespace {

// All three pointers are tested before the first write, so a null one leaves the caller's other
// two values untouched.
bool Read(const Vector3& v, float* x, float* y, float* z) {
    if (!x || !y || !z) return false;
    *x = v.x;
    *y = v.y;
    *z = v.z;
    return true;
}

// T is deduced from both arguments and must come out the same, so a service field whose type
// differs from the caller's pointer fails to compile instead of being converted silently.
template <class T>
bool Read(const T& value, T* out) {
    if (!out) return false;
    *out = value;
    return true;
}

}  // namespace

DSound3DBuffer::DSound3DBuffer()
    : ModuleObjectHeader(&tolva::SIG_IAudioOut3DBuffer, &tolva::MAJOR_AudioOut) {}

void DSound3DBuffer::release() {
    m_buffer.reset();
}

bool DSound3DBuffer::create(void* secondaryBuffer) {
    // Releases the old 3D buffer before the next is made; with the second reset alone, Create
    // would run while the old one was still held.
    m_buffer.reset();
    m_buffer.reset(vtn::sound::Buffer3D::Create(
        SoundObject::fromHandle<vtn::sound::SecondaryBuffer>(secondaryBuffer)));
    return static_cast<bool>(m_buffer);
}

void* DSound3DBuffer::getHandle() {
    return m_buffer.handle();
}

// Stores one pending value and returns from the calling method, so nothing placed after it would
// run. A value with commas in braces needs its own parentheses, as in (Vector3{x, y, z}), or the
// preprocessor would split it into several arguments. The name m_buffer is fixed in the macro,
// which is why the listener defines its own below.
#define PENDING(field, value)              \
    do {                                   \
        if (!m_buffer) return false;       \
        m_buffer->pending().field = value; \
        return true;                       \
    } while (0)

bool DSound3DBuffer::setMode(uint mode) {
    PENDING(mode, mode);
}
bool DSound3DBuffer::getMode(uint* mode) {
    // Reads current, not pending: after setMode this still gives the former mode until the next
    // commit.
    return m_buffer && Read(m_buffer->current().mode, mode);
}
bool DSound3DBuffer::setPosition(float x, float y, float z) {
    PENDING(position, (Vector3{x, y, z}));
}
bool DSound3DBuffer::getPosition(float* x, float* y, float* z) {
    return m_buffer && Read(m_buffer->current().position, x, y, z);
}
bool DSound3DBuffer::setMaxDistance(float distance) {
    PENDING(maxDistance, distance);
}
bool DSound3DBuffer::getMaxDistance(float* distance) {
    return m_buffer && Read(m_buffer->current().maxDistance, distance);
}
bool DSound3DBuffer::setMinDistance(float distance) {
    PENDING(minDistance, distance);
}
bool DSound3DBuffer::getMinDistance(float* distance) {
    return m_buffer && Read(m_buffer->current().minDistance, distance);
}
bool DSound3DBuffer::getConeAngles(uint* inside, uint* outside) {
    return m_buffer && Read(m_buffer->current().insideCone, inside) &&
           Read(m_buffer->current().outsideCone, outside);
}
bool DSound3DBuffer::getConeOrientation(float* x, float* y, float* z) {
    return m_buffer && Read(m_buffer->current().coneOrientation, x, y, z);
}
bool DSound3DBuffer::getConeOutsideVolume(int* volume) {
    return m_buffer && Read(m_buffer->current().coneOutsideVolume, volume);
}
bool DSound3DBuffer::setConeAngles(uint inside, uint outside) {
    // Both angles are checked before either is stored, so a refused call changes nothing. 90 and
    // 180 pass, equal angles pass, and 270 with 90 is refused because the inside would be wider. A
    // negative angle converted to uint becomes huge and fails the limit of 360.
    if (!m_buffer || inside > 360 || outside > 360 || inside > outside) return false;
    // Written out by hand because PENDING would return after the first angle and leave the second
    // unset.
    m_buffer->pending().insideCone = inside;
    m_buffer->pending().outsideCone = outside;
    return true;
}
bool DSound3DBuffer::setConeOrientation(float x, float y, float z) {
    PENDING(coneOrientation, (Vector3{x, y, z}));
}
bool DSound3DBuffer::setConeOutsideVolume(int volume) {
    // Both limits are themselves allowed. The range is tested before the handle, but either
    // failure gives the same false.
    if (volume < vtn::sound::kVolumeMin || volume > vtn::sound::kVolumeMax) return false;
    PENDING(coneOutsideVolume, volume);
}
bool DSound3DBuffer::getVelocity(float* x, float* y, float* z) {
    return m_buffer && Read(m_buffer->current().velocity, x, y, z);
}
bool DSound3DBuffer::setVelocity(float x, float y, float z) {
    PENDING(velocity, (Vector3{x, y, z}));
}
#undef PENDING

DSoundListener3D::DSoundListener3D()
    : ModuleObjectHeader(&tolva::SIG_IAudioOutListener3D, &tolva::MAJOR_AudioOut) {}

void DSoundListener3D::release() {
    m_listener.reset();
}

bool DSoundListener3D::create(void* primaryBuffer) {
    m_listener.reset();
    m_listener.reset(vtn::sound::Listener3D::Create(
        SoundObject::fromHandle<vtn::sound::PrimaryBuffer>(primaryBuffer)));
    return static_cast<bool>(m_listener);
}

void* DSoundListener3D::getHandle() {
    return m_listener.handle();
}

// The same steps as the buffer's macro, with m_listener in its place. The #undef above has to
// stay, since redefining a macro with a different body is an error.
#define PENDING(field, value)                \
    do {                                     \
        if (!m_listener) return false;       \
        m_listener->pending().field = value; \
        return true;                         \
    } while (0)

bool DSoundListener3D::setDistanceFactor(float factor) {
    PENDING(distanceFactor, factor);
}
bool DSoundListener3D::getDistanceFactor(float* factor) {
    return m_listener && Read(m_listener->current().distanceFactor, factor);
}
bool DSoundListener3D::setDopplerFactor(float factor) {
    PENDING(dopplerFactor, factor);
}
bool DSoundListener3D::getDopplerFactor(float* factor) {
    return m_listener && Read(m_listener->current().dopplerFactor, factor);
}
bool DSoundListener3D::setRolloffFactor(float factor) {
    PENDING(rolloffFactor, factor);
}
bool DSoundListener3D::getRolloffFactor(float* factor) {
    return m_listener && Read(m_listener->current().rolloffFactor, factor);
}
bool DSoundListener3D::setOrientation(float frontX, float frontY, float frontZ, float topX,
                                      float topY, float topZ) {
    if (!m_listener) return false;
    // Front and top are set as a pair before the next commit. They are stored as given, with no
    // check here that they are at right angles or of unit length.
    m_listener->pending().front = Vector3{frontX, frontY, frontZ};
    m_listener->pending().top = Vector3{topX, topY, topZ};
    return true;
}
bool DSoundListener3D::getOrientation(float* frontX, float* frontY, float* frontZ, float* topX,
                                      float* topY, float* topZ) {
    return m_listener && Read(m_listener->current().front, frontX, frontY, frontZ) &&
           Read(m_listener->current().top, topX, topY, topZ);
}
bool DSoundListener3D::setPosition(float x, float y, float z) {
    PENDING(position, (Vector3{x, y, z}));
}
bool DSoundListener3D::getPosition(float* x, float* y, float* z) {
    return m_listener && Read(m_listener->current().position, x, y, z);
}
bool DSoundListener3D::getVelocity(float* x, float* y, float* z) {
    return m_listener && Read(m_listener->current().velocity, x, y, z);
}
bool DSoundListener3D::setVelocity(float x, float y, float z) {
    PENDING(velocity, (Vector3{x, y, z}));
}
#undef PENDING

bool DSoundListener3D::update() {
    if (!m_listener) return false;
    // The one commit in these classes. It applies the listener's own pending values and those of
    // the 3D buffers too, so a caller can move many sources and hear them change together. True
    // means a listener was held; the commit itself reports nothing.
    m_listener->commitDeferred();
    return true;
}

}  // namespace tolva_dsound
