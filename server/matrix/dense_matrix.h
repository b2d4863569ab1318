// The part the dense kinds share: one value for every element in one block of the heap, in
// linear order; clearing, caching, iterators and the stream forms over that block.
#pragma once

#include <bit>
#include <cstdint>

#include "matrix.h"
#include "matrix_iterators.h"

namespace zo {

// An element of the double kind is empty when its eight bytes are all 0xFF; the other kinds
// have no empty elements.
inline bool IsEmptyElement(double value) { return std::bit_cast<uint64_t>(value) == ~uint64_t{0}; }
constexpr bool IsEmptyElement(int32_t) { return false; }
constexpr bool IsEmptyElement(uint8_t) { return false; }

template <class Element>
class zoDenseMatrix : public zoMatrix {
public:
    HRESULT GetType(int32_t* type) override;
    HRESULT Clear() override;
    HRESULT CacheMatrix(uint8_t cacheMode, IzoMatrix* source) override;
    HRESULT Commit() override;
    HRESULT CreateIter(int32_t* iterno) override;
    HRESULT DeleteIter(int32_t iterno) override;
    HRESULT FirstIter(int32_t iterno, zoIndex** index) override;
    HRESULT NextIter(int32_t iterno, zoIndex** index) override;
    HRESULT GetIter(int32_t iterno, zoIndex** index) override;

    HRESULT ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) override;
    HRESULT WriteToStream(IzoStream* stream, zoStreamOptions opt) override;

    HRESULT CreateData(const zoIndex& sizes) override;
    HRESULT ConnectShared() override;

protected:
    // headerType: what the kind writes into the header; reportedType: what GetType says.
    zoDenseMatrix(int32_t headerType, int32_t reportedType) : headerType_(headerType), reportedType_(reportedType) {}
    ~zoDenseMatrix() override { ReleaseElements(); }

    size_t ElementBytes() const override { return sizeof(Element); }
    void ReleaseElements() override;

    // What the kinds decide: how a new block is cleared, how
    // values pass to and from a cache source and a stream.
    bool IsEmptyAt(int64_t position) const { return IsEmptyElement(data_[position]); }
    virtual void ClearElements();
    virtual void FetchFromSource(IzoMatrix* source, const zoIndex* index, Element* element) = 0;
    virtual void PutToSource(IzoMatrix* source, const zoIndex* index, Element element) = 0;
    virtual HRESULT WriteValue(IzoStream* stream, Element element) = 0;
    virtual HRESULT ReadValue(IzoStream* stream, Element* element) = 0;
    // Whether a text that ends before the last value is an error rather than a message.
    virtual bool ShortTextFails() const { return false; }

    Element* data_ = nullptr;

private:
    HRESULT Walk(zoIterator& iterator, zoIndex* index);
    HRESULT WriteValues(IzoStream* stream, bool text);
    HRESULT ReadShape(IzoStream* stream, bool text, const char16_t* extra, zoIndex* sizes);
    HRESULT ReadIntoNewShape(IzoStream* stream, bool text);
    HRESULT ReadIntoExistingShape(IzoStream* stream, bool text, const zoIndex& streamSizes);
    HRESULT ShortText();

    const int32_t headerType_;
    const int32_t reportedType_;
    bool ownsElements_ = false;
    zoIteratorTable iterators_;
};

extern template class zoDenseMatrix<double>;
extern template class zoDenseMatrix<int32_t>;
extern template class zoDenseMatrix<uint8_t>;

}  // namespace zo
