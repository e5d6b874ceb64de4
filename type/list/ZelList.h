// The typed list: a reference-counted, growable, 1-based array of one element type, stamped out once per element
// type `T` as `ZelList_T` by the generated header "type/list/ZelList_T.h", which expands the macros below.
//
// Threads: no list operation takes a lock. Several threads may read one list at once; a thread that changes a list
// must be its only user at that time.
// Ownership: every maker returns a list registered with the heap and not yet retained; holders retain it with
// ZelList_T_retain and give it back with ZelList_T_release. A list holds one reference to each element whose type
// keeps references (texts, images, layers, screens ...); values handed out by GetValue, GetData and Foreach are
// borrowed. NULL is a valid list everywhere: readers see it as empty, editors ignore it, derivers return NULL.
// Positions are 1-based; position 0 and positions past the end are mapped, never refused (see each function).
#pragma once

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include <functional>

#include "type/list/ZelListTypes.h"

/// The operations of every list instance.
#define ZEL_LIST_DECLARE(T)                                                                                            \
    extern "C" {                                                                                                       \
    /** A new empty list. */                                                                                           \
    ZelList_##T ZelListCreate_##T(void);                                                                               \
    /** A new list of `count` copies of `value`, each retained. NULL (logged) when the count cannot be held. */        \
    ZelList_##T ZelListCreateWithCount_##T(uint64_t count, T value);                                                   \
    /** A new list of the same elements, each retained once more. NULL gives NULL. */                                  \
    ZelList_##T ZelListCopy_##T(ZelList_##T list);                                                                     \
    /** The number of elements; 0 for NULL. */                                                                         \
    uint64_t ZelListGetCount_##T(ZelList_##T list);                                                                    \
    /** The element at `position` (0 gives the first, past the end the last), borrowed. NULL or empty gives the        \
        element type's default. */                                                                                     \
    T ZelListGetValue_##T(ZelList_##T list, uint64_t position);                                                        \
    /** The elements, contiguous and in order; borrowed and writable until elements are added or removed. NULL for a   \
        NULL or empty list. */                                                                                         \
    T *ZelListGetData_##T(ZelList_##T list);                                                                           \
    /** Calls `function` with each element in order, borrowed, until it returns false. */                              \
    void ZelListForeach_##T(ZelList_##T list, std::function<bool(T)> function);                                        \
    /** Replaces the element at `position` (read rule), or with `expand` grows the list, zero-filled, so that          \
        `position` exists. The new value is retained before the old one is released. */                                \
    void ZelListSetValue_##T(ZelList_##T list, T value, uint64_t position, bool expand);                               \
    /** Inserts so that the value becomes element `position`; 0 inserts first, past the end appends. */                \
    void ZelListInsertValue_##T(ZelList_##T list, T value, uint64_t position);                                         \
    void ZelListPrependValue_##T(ZelList_##T list, T value);                                                           \
    void ZelListAppendValue_##T(ZelList_##T list, T value);                                                            \
    /** Swaps the elements that the two positions select by the read rule. */                                          \
    void ZelListExchangeValues_##T(ZelList_##T list, uint64_t positionA, uint64_t positionB);                          \
    void ZelListReverse_##T(ZelList_##T list);                                                                         \
    /** A new list of the positions start to start + itemCount - 1 that lie inside the list, each retained; NULL when  \
        none do. */                                                                                                    \
    ZelList_##T ZelListSubset_##T(ZelList_##T list, int64_t startPosition, int64_t itemCount);                         \
    void ZelListRemoveFirstValue_##T(ZelList_##T list);                                                                \
    void ZelListRemoveLastValue_##T(ZelList_##T list);                                                                 \
    /** Removes element `position`; 0 and positions past the end do nothing. */                                        \
    void ZelListRemoveValue_##T(ZelList_##T list, uint64_t position);                                                  \
    /** Removes every element, releasing the last one first. */                                                        \
    void ZelListRemoveAll_##T(ZelList_##T list);                                                                       \
    /** The heap's deallocator of the list; nothing else calls it. */                                                  \
    void ZelListDestroy_##T(void *list);                                                                               \
    void ZelList_##T##_retain(ZelList_##T list);                                                                       \
    void ZelList_##T##_release(ZelList_##T list);                                                                      \
    /** Reorders the first ceil(count x chaos) positions at random (chaos clamped to 0..1, NaN as 0). */               \
    void ZelListShuffle_##T(ZelList_##T list, double chaos);                                                           \
    /** A new list of the JSON array's items read as elements; NULL JSON gives NULL, other JSON an empty list. */      \
    ZelList_##T ZelList_##T##_makeFromJson(json_object *json);                                                         \
    /** A new JSON array of the elements' JSON forms (caller puts it); NULL gives NULL. */                             \
    json_object *ZelList_##T##_getJson(ZelList_##T list);                                                              \
    /** A new HTML summary of at most 20 elements; caller frees. */                                                    \
    char *ZelList_##T##_getSummary(ZelList_##T list);                                                                  \
    /** The list read from JSON text (not NULL); NULL when the text does not parse or is "null". */                    \
    ZelList_##T ZelList_##T##_makeFromString(const char *text);                                                        \
    /** The list's plain JSON text, "null" for NULL; caller frees. */                                                  \
    char *ZelList_##T##_getString(ZelList_##T list);                                                                   \
    extern const char *ZelList_##T##__moduleDetails;                                                                   \
    }

/// The operations of instances whose element type is ordered and has an equality.
#define ZEL_LIST_DECLARE_COMPARABLE(T)                                                                                 \
    extern "C" {                                                                                                       \
    /** Ascending by the element order, in place, unstable. */                                                         \
    void ZelListSort_##T(ZelList_##T list);                                                                            \
    /** A new list keeping the first of each run of equal elements, each retained; NULL for a NULL or empty list. */   \
    ZelList_##T ZelListRemoveDuplicates_##T(ZelList_##T list);                                                         \
    bool ZelList_##T##_areEqual(ZelList_##T a, ZelList_##T b);                                                         \
    /** Shorter lists first, then element by element; NULL before every list. */                                       \
    bool ZelList_##T##_isLessThan(ZelList_##T a, ZelList_##T b);                                                       \
    }

/// The inter-process form, for lists of images only.
#define ZEL_LIST_DECLARE_INTERPROCESS(T)                                                                               \
    extern "C" {                                                                                                       \
    /** A new JSON array of the elements' inter-process forms; never NULL (a NULL list gives an empty array). */       \
    json_object *ZelList_##T##_getInterprocessJson(ZelList_##T list);                                                  \
    /** The inter-process array's plain JSON text; caller frees. */                                                    \
    char *ZelList_##T##_getInterprocessString(ZelList_##T list);                                                       \
    }
