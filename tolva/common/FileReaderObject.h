#pragma once
// The module object of a file reader whose decoding lives in an inner reader object: the object
// header (two interface tables and the kind tags), then the inner reader, to which every
// operation forwards.
#include "tolva/common/ModuleObject.h"

namespace tolva {

template <class Reader>
class FileReaderObject final : public ModuleObjectHeader<vorn::IManageFile, vorn::IFilterString> {
public:
    FileReaderObject() : ModuleObjectHeader(&SIG_IManageFile, &MAJOR_ManageFile) {}
    ~FileReaderObject() override = default;

    bool close() override { return m_reader.close(); }
    bool reset() override { return m_reader.reset(); }
    bool seek(uint bytes) override { return m_reader.seek(bytes); }
    bool getSeek(uint* bytes) override { return m_reader.getSeek(bytes); }
    bool read(void* destination, uint bytes, uint* delivered) override {
        return m_reader.read(destination, bytes, delivered);
    }
    bool getFormat(WAVEFORMATEX** format) override { return m_reader.getFormat(format); }
    bool getDataSize(uint* bytes) override { return m_reader.getDataSize(bytes); }
    bool isEof() override { return m_reader.isEof(); }
    bool isValid() override { return m_reader.isValid(); }
    bool openFile(const char* path) override { return m_reader.openFile(path); }
    bool openBuffer(const void* data, uint bytes) override {
        return m_reader.openBuffer(data, bytes);
    }
    const char* getFilterString() override { return m_reader.filterString(); }

private:
    Reader m_reader;
};

}  // namespace tolva
