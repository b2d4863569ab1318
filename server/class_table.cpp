/*
 * Fills the object map's class table, in map order, with each class's identifier, its versioned
 * and version-independent program identifiers, the function that builds its objects and, for the
 * matrix factory and the kernel, a singleton builder. Entries with no creation function still give
 * the map an entry.
 */
#include "class_table.h"

#include "kernel.h"
#include "text_stream.h"

#include "binary_stream.h"
#include "cell.h"
#include "matrix/byte_matrix.h"
#include "matrix/double_matrix.h"
#include "matrix/long_matrix.h"
#include "matrix/matrix_factory.h"
#include "list.h"
#include "list2.h"

namespace zo {

// For example, ZO_CLASS(Cell) expands to &CLSID_ZoCell, "UlvorinZO.zoCell.1", "UlvorinZO.zoCell",
// filling the first three fields.
#define ZO_CLASS(name) &CLSID_Zo##name, "UlvorinZO.zo" #name ".1", "UlvorinZO.zo" #name

// Sized by kClassCount, so the row count must match the map; a null creation function makes the
// class factory answer CLASS_E_CLASSNOTAVAILABLE.
const ClassDefinition kClassDefinitions[kClassCount] = {
    {ZO_CLASS(Cell), CreateCell, nullptr},
    {ZO_CLASS(List), CreateList, nullptr},
    {ZO_CLASS(DoubleMatrix), CreateDoubleMatrix, nullptr},
    {ZO_CLASS(StringMatrix), nullptr, nullptr},
    {ZO_CLASS(LongMatrix), CreateLongMatrix, nullptr},
    {ZO_CLASS(BoolMatrix), nullptr, nullptr},
    {ZO_CLASS(ByteMatrix), CreateByteMatrix, nullptr},
    {ZO_CLASS(DoubleSparseMatrix), nullptr, nullptr},
    {ZO_CLASS(StringSparseMatrix), nullptr, nullptr},
    {ZO_CLASS(EvalMatrix), nullptr, nullptr},
    {ZO_CLASS(MatrixFactory), CreateMatrixFactory, BuildMatrixFactory},
    {ZO_CLASS(SparseMatrix), nullptr, nullptr},
    {ZO_CLASS(CompositeMatrix), nullptr, nullptr},
    {ZO_CLASS(BinaryFileStream), CreateBinaryFileStream, nullptr},
    {ZO_CLASS(TextFileStream), zoTextStream::CreateInstance, nullptr},
    {ZO_CLASS(ClientDataStream), nullptr, nullptr},
    {ZO_CLASS(Algorithm), nullptr, nullptr},
    {ZO_CLASS(Method), nullptr, nullptr},
    {ZO_CLASS(SubMatrix), nullptr, nullptr},
    {ZO_CLASS(Kernel), ZoKernel::CreateInstance, ZoKernel::BuildSingleton},
    {ZO_CLASS(List2), CreateList2, nullptr},
};

#undef ZO_CLASS

}  // namespace zo
