/*
 * Forwards each call to the wrapped reader and counts the bytes that successful reads deliver.
 * With no reader wrapped, isEof answers true and the other calls fail, so an empty source looks
 * finished.
 */
#include "panels/CountingSource.h"

namespace vtn::panels {

void CountingSource::Wrap(vorn::IManageSource* reader) {
    // A plain pointer, neither owned nor atomic.
    m_reader = reader;
    m_delivered = 0;
    m_failedAtOnce = false;
}

bool CountingSource::close() {
    return m_reader != nullptr && m_reader->close();
}

bool CountingSource::reset() {
    return m_reader != nullptr && m_reader->reset();
}

bool CountingSource::seek(tolva::uint bytes) {
    return m_reader != nullptr && m_reader->seek(bytes);
}

bool CountingSource::getSeek(tolva::uint* bytes) {
    return m_reader != nullptr && m_reader->getSeek(bytes);
}

bool CountingSource::read(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered) {
    // A local count is needed because the caller may pass null for bytesDelivered.
    tolva::uint got = 0;
    const bool read = m_reader != nullptr && m_reader->read(destination, bytes, &got);
    if (read) {
        m_delivered += got;
    } else if (m_delivered.load() == 0) {
        // Successful reads of zero bytes leave the count at 0, so a failure after them still
        // counts as at once.
        m_failedAtOnce = true;
    }
    if (bytesDelivered != nullptr) *bytesDelivered = read ? got : 0;
    return read;
}

bool CountingSource::getFormat(tolva::WAVEFORMATEX** format) {
    return m_reader != nullptr && m_reader->getFormat(format);
}

bool CountingSource::getDataSize(tolva::uint* bytes) {
    return m_reader != nullptr && m_reader->getDataSize(bytes);
}

bool CountingSource::isEof() {
    return m_reader == nullptr || m_reader->isEof();
}

bool CountingSource::isValid() {
    return m_reader != nullptr && m_reader->isValid();
}

}  // namespace vtn::panels
