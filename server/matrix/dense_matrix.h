// The part the dense kinds share: one value for every element in one block of the heap, in
// linear order; clearing, caching, iterators and the stream forms over that block.
#pragma once

#include "matrix.h"
#include "matrix_iterators.h"

namespace zo {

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

    // What the kinds decide: which elements are empty, how a new block is cleared, how
    // values pass to and from a cache source and a stream.
    virtual bool IsEmptyAt(int64_t) const { return false; }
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
