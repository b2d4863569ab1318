// Everything a client or an algorithm library compiles against: the activation layer and
// the component server's interfaces, records, type flags, error codes and identifiers.
#pragma once

#include "zoactivation.h"
#include "zo/zo_types.h"
#include "zo/zo_component.h"
#if __has_include("zo/zo_stream.h")
#include "zo/zo_stream.h"
#endif
#if __has_include("zo/zo_kernel.h")
#include "zo/zo_kernel.h"
#endif
#if __has_include("zo/zo_cell.h")
#include "zo/zo_cell.h"
#endif
#if __has_include("zo/zo_list.h")
#include "zo/zo_list.h"
#endif
#if __has_include("zo/zo_matrix.h")
#include "zo/zo_matrix.h"
#endif
