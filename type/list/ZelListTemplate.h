// The implementation of every list instance: one C++ template over a traits type, and the macros that stamp out
// the C entry points of one instance. Included only by the generated instance sources (and by tests that stamp out
// an instance of their own); everyone else includes the instance's header.
//
// The record is three addresses (first element, one past the last, end of the reserved storage) over one
// contiguous malloc'd block. Elements are plain C values or records and are moved as bytes.
#pragma once

#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelInteger.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

/// The list record. Each instance's opaque handle struct derives from it.
template <typename T> struct ZelListStorage {
    // Address of element 1. A fresh record from calloc holds NULL in all three pointers, which
    // reads as an empty list with no storage: count and capacity are both 0, and the first
    // reserve() call does the first allocation.
    T *first;
    // One past the last element, despite its name. last - first is the element count, so appending
    // or removing an element moves this pointer by one slot.
    T *last;
    // End of the reserved storage. reserved - first is the capacity, and reserve() compares
    // against it before touching the allocator.
    T *reserved;
};

/// Retention variants: none, the heap's own counting of the element's address, or the element type's retain.
struct ZelListRetainNone {
    // Elements are plain values with no references, so retain and release do nothing.
    template <typename T> static void retain(const T &) {}
    template <typename T> static void release(const T &) {}
    // False tells destroy() to skip releasing the elements before freeing the storage.
    static constexpr bool retains = false;
};

// Elements are pointers to heap-registered objects, counted by the heap itself through their
// address.
struct ZelListRetainHeap {
    // The element is reinterpreted as an address, so this variant only fits pointer element types.
    template <typename T> static void retain(const T &value) { ZelRetain(reinterpret_cast<const void *>(value)); }
    template <typename T> static void release(const T &value) { ZelRelease(reinterpret_cast<const void *>(value)); }
    // True makes destroy() release every element through removeAll() before freeing the list.
    static constexpr bool retains = true;
};

/// Whether an element shows as blank in a list summary whatever its own summary says. Only lists of texts answer
/// otherwise: an empty or all-space text shows as a non-breaking space although its summary is markup.
template <typename Traits> struct ZelListBlankElement {
    // Default for every instance except those stamped with ZEL_LIST_BLANK_WHEN_TEXT_IS_BLANK. With
    // this default, only a summary that is empty or made of spaces shows as blank.
    static bool test(const typename Traits::Element &) { return false; }
};

/// Traits supply: Element, Record (the handle's struct), and static functions makeFromJson, getJson, getSummary,
/// retain, release, areEqual and isLessThan (the last two for comparable instances only), plus the instance's
/// source path and its deallocator for heap registration.
template <typename Traits> struct ZelListImpl {
    using T = typename Traits::Element;
    using Record = typename Traits::Record;
    using Handle = Record *;

    // reserve() uses realloc, insertAt() and removeAt() use memmove, and the makers use memcpy.
    // None of these run constructors, so an element type that is not trivially copyable would be
    // corrupted by them.
    static_assert(std::is_trivially_copyable_v<T>, "list elements are moved as bytes");
    // Entry points cast the opaque handle to Record * and read first, last and reserved through
    // it. The record must therefore start with this storage.
    static_assert(std::is_base_of_v<ZelListStorage<T>, Record>, "the handle's record is a ZelListStorage");

    /// The most elements a list can hold: beyond it the byte size of the storage would not fit in ptrdiff_t.
    static constexpr uint64_t maxCount = static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(T);

    // A NULL list counts as 0 elements, which is how readers treat NULL as empty without checking
    // it themselves.
    static uint64_t count(Handle list) { return list ? static_cast<uint64_t>(list->last - list->first) : 0; }
    // Unlike count(), this needs a non-NULL list. Every caller has already checked for NULL or
    // holds a list it just made.
    static uint64_t capacity(Handle list) { return static_cast<uint64_t>(list->reserved - list->first); }

    /// Makes sure the storage holds at least `needed` elements, growing geometrically. False (logged) when the
    /// size cannot be held; the list is then unchanged.
    static bool reserve(Handle list, uint64_t needed, const char *caller) {
        // Enough room already: nothing is allocated and the pointers stay put, so data handed out
        // by getData stays valid.
        if (needed <= capacity(list))
            return true;
        // Refusing here guarantees that grown * sizeof(T) and needed * sizeof(T) below cannot
        // overflow.
        if (needed > maxCount) {
            ZEL_LOG("Error: %s: a list of %s cannot hold %llu elements.", caller, Traits::typeName,
                    static_cast<unsigned long long>(needed));
            return false;
        }
        // Doubling, capped at maxCount. Starting at capacity 4 and needing 5 gives 8. A capacity
        // at or above maxCount / 2 jumps straight to maxCount, so the doubling cannot overflow.
        uint64_t grown = capacity(list) < maxCount / 2 ? capacity(list) * 2 : maxCount;
        // A single large request can need more than double. Capacity 4 and needing 100 gives 100.
        if (grown < needed)
            grown = needed;
        // Minimum first block. An empty list (capacity 0) that needs 1 element gets 4 slots, so
        // the next three appends do not reallocate.
        if (grown < 4)
            grown = 4;
        // The count is taken before realloc because realloc may move the block, which makes the
        // old last pointer useless for computing it afterwards.
        uint64_t n = count(list);
        // While first is still NULL (no storage yet), realloc behaves like malloc.
        T *storage = static_cast<T *>(realloc(static_cast<void *>(list->first), grown * sizeof(T)));
        // A failed realloc leaves the old block in place and untouched, so retrying from
        // list->first is still valid.
        if (!storage) {
            // Retry with exactly what is needed before giving up.
            storage = static_cast<T *>(realloc(static_cast<void *>(list->first), needed * sizeof(T)));
            // After the retry the capacity is exactly what was asked for. If the retry also
            // failed, this value is never stored.
            grown = needed;
        }
        // Both attempts failed. The list keeps its old block and pointers, so callers can return
        // without undoing anything.
        if (!storage) {
            ZEL_LOG("Error: %s: out of memory for %llu elements of %s.", caller,
                    static_cast<unsigned long long>(needed), Traits::typeName);
            return false;
        }
        // All three pointers are rebuilt from the new block. The element count n is kept, and the
        // capacity becomes grown.
        list->first = storage;
        list->last = storage + n;
        list->reserved = storage + grown;
        return true;
    }

    // Every maker goes through here: a zeroed record (an empty list) registered with the heap and
    // not yet retained.
    static Handle make(const char *maker, const char *variableName) {
        Record *list = static_cast<Record *>(calloc(1, sizeof(Record)));
        // Nothing has been registered yet, so there is nothing to undo. The maker's name goes into
        // the log.
        if (!list) {
            ZEL_LOG("Error: %s: out of memory.", maker);
            return nullptr;
        }
        // Registering with Traits::deallocate means that when the heap count of the list runs out,
        // ZelListDestroy_T is called, and that in turn calls destroy().
        ZelRegisterF(list, Traits::deallocate, Traits::sourceFile, __LINE__, maker, variableName);
        return list;
    }

    // Reached only through the heap's deallocator. It releases the elements for retaining
    // variants, then frees the storage block and then the record.
    static void destroy(void *address) {
        if (!address)
            return;
        Handle list = static_cast<Handle>(address);
        // if constexpr drops the element walk entirely for ZelListRetainNone instances.
        // removeAll() goes from the end, so the last element is released first.
        if constexpr (Traits::retains)
            removeAll(list);
        free(static_cast<void *>(list->first));
        free(list);
    }

    // The element type's reading of NULL JSON, used as the value read from a NULL or empty list.
    static T defaultValue() { return Traits::makeFromJson(nullptr); }

    /// Reading rule: 0 selects the first, past the end the last. Requires a non-empty list.
    static uint64_t readIndex(Handle list, uint64_t position) {
        // Example with 3 elements: position 0 gives index 0, position 2 gives index 1, and
        // position 9 is clamped to 3 and gives index 2. On an empty list the result would wrap
        // around, so every caller checks the count first.
        uint64_t n = count(list);
        if (position == 0)
            return 0;
        return (position > n ? n : position) - 1;
    }

    static Handle createWithCount(uint64_t n, T value, const char *maker) {
        // Checked before multiplying by sizeof(T), so n * sizeof(T) in malloc cannot overflow.
        if (n > maxCount) {
            ZEL_LOG("Error: %s: a list of %s cannot hold %llu elements.", maker, Traits::typeName,
                    static_cast<unsigned long long>(n));
            return nullptr;
        }
        T *storage = nullptr;
        // A count of 0 leaves storage NULL, and the list comes out the same as one from
        // ZelListCreate.
        if (n > 0) {
            storage = static_cast<T *>(malloc(n * sizeof(T)));
            if (!storage) {
                ZEL_LOG("Error: %s: out of memory for %llu elements of %s.", maker, static_cast<unsigned long long>(n),
                        Traits::typeName);
                return nullptr;
            }
        }
        // The storage is allocated before the record is registered. If either allocation fails,
        // nothing is left behind registered with the heap.
        Handle list = make(maker, "l");
        if (!list) {
            free(static_cast<void *>(storage));
            return nullptr;
        }
        // Byte copies of one value. For pointer elements, all n slots name the same object.
        for (uint64_t i = 0; i < n; ++i)
            memcpy(static_cast<void *>(storage + i), &value, sizeof(T));
        list->first = storage;
        list->last = storage + n;
        list->reserved = storage + n;
        // One retain per copy, so removing or destroying the list later balances exactly. For
        // example, a count of 3 gives the value three extra references.
        for (uint64_t i = 0; i < n; ++i)
            Traits::retain(value);
        return list;
    }

    /// A new list (variable "newList") holding copies of `n` elements from `source`, each retained.
    static Handle makeFrom(const T *source, uint64_t n, const char *maker) {
        // An empty list is returned as is for n == 0, and also when reserve() fails below.
        Handle list = make(maker, "newList");
        if (!list || n == 0)
            return list;
        if (!reserve(list, n, maker))
            return list;
        // Copied as bytes first and retained afterwards. The source list keeps its own references,
        // so each element ends up held once more.
        memcpy(static_cast<void *>(list->first), source, n * sizeof(T));
        list->last = list->first + n;
        for (uint64_t i = 0; i < n; ++i)
            Traits::retain(list->first[i]);
        return list;
    }

    // A NULL list gives NULL, not an empty copy.
    static Handle copy(Handle list, const char *maker) {
        if (!list)
            return nullptr;
        return makeFrom(list->first, count(list), maker);
    }

    // The element is returned by value without retaining it, so a reference-kept element is only
    // borrowed from the list.
    static T getValue(Handle list, uint64_t position) {
        if (count(list) == 0)
            return defaultValue();
        return list->first[readIndex(list, position)];
    }

    // The pointer is valid until the next insert or growing set, since reserve() may move the
    // block. Removals shift the elements under it.
    static T *getData(Handle list) { return count(list) ? list->first : nullptr; }

    // The count is taken once, so the callback must not add or remove elements of the same list.
    template <typename F> static void forEach(Handle list, F &&function) {
        uint64_t n = count(list);
        for (uint64_t i = 0; i < n; ++i)
            if (!function(list->first[i]))
                return;
    }

    // A NULL list is ignored.
    static void setValue(Handle list, T value, uint64_t position, bool expand, const char *caller) {
        if (!list)
            return;
        uint64_t n = count(list);
        // Without expand there is no slot to replace in an empty list, so the call does nothing.
        if (!expand && n == 0)
            return;
        // Zero-based target. Position 0 is treated like position 1.
        uint64_t i = position == 0 ? 0 : position - 1;
        // Growth example: 2 elements, position 5 gives i = 4. The storage is reserved for 5,
        // indices 2 and 3 are zero-filled, the value is written at index 4, and the count becomes
        // 5.
        if (expand && i >= n) {
            // i + 1 cannot wrap: position - 1 is at most 2^64 - 2. reserve() refuses sizes that cannot be held.
            if (!reserve(list, i + 1, caller))
                return;
            // The gap between the old end and i is zero bytes, and those zeros are never retained.
            // When i == n the gap is empty.
            memset(static_cast<void *>(list->last), 0, (i - n) * sizeof(T));
            memcpy(static_cast<void *>(list->first + i), &value, sizeof(T));
            list->last = list->first + i + 1;
            Traits::retain(value);
            return;
        }
        // Non-growing path: the reading rule applies, so a position past the end replaces the last
        // element.
        T *slot = list->first + readIndex(list, position);
        T old = *slot;
        *slot = value;
        // The new value is retained before the old one is released. If both are the same object,
        // its count never passes through zero.
        Traits::retain(value);
        Traits::release(old);
    }

    // Needs index <= count. Every caller clamps the position before calling.
    static void insertAt(Handle list, T value, uint64_t index, const char *caller) {
        uint64_t n = count(list);
        if (!reserve(list, n + 1, caller))
            return;
        // The value is retained only after the reservation succeeds, so a failed insert leaves the
        // reference counts unchanged.
        Traits::retain(value);
        // Shifts elements index to n-1 up by one slot. When index == n this moves zero bytes and
        // the call is a plain append.
        memmove(static_cast<void *>(list->first + index + 1), list->first + index, (n - index) * sizeof(T));
        memcpy(static_cast<void *>(list->first + index), &value, sizeof(T));
        ++list->last;
    }

    static void insertValue(Handle list, T value, uint64_t position, const char *caller) {
        if (!list)
            return;
        uint64_t n = count(list);
        // Example with 3 elements: position 0 gives index 0, position 2 gives index 1 (the value
        // becomes element 2), and position 4 or more gives index 3, which appends.
        insertAt(list, value, position > n ? n : (position == 0 ? 0 : position - 1), caller);
    }

    static void prependValue(Handle list, T value, const char *caller) {
        if (list)
            insertAt(list, value, 0, caller);
    }

    // Inserting at index count puts the value after the last element without moving anything.
    static void appendValue(Handle list, T value, const char *caller) {
        if (list)
            insertAt(list, value, count(list), caller);
    }

    // Callers pass indices already inside the list. Equal indices skip the copy.
    static void swapAt(Handle list, uint64_t a, uint64_t b) {
        if (a == b)
            return;
        T t = list->first[a];
        list->first[a] = list->first[b];
        list->first[b] = t;
    }

    // Both positions go through the reading rule, so exchanging positions 0 and 99 in a 3-element
    // list swaps the first and the last.
    static void exchangeValues(Handle list, uint64_t a, uint64_t b) {
        if (count(list) == 0)
            return;
        swapAt(list, readIndex(list, a), readIndex(list, b));
    }

    // Swaps pairs from both ends. With an odd count the middle element stays put, and 0 or 1
    // elements means no swaps.
    static void reverse(Handle list) {
        uint64_t n = count(list);
        for (uint64_t k = 0; k < n / 2; ++k)
            swapAt(list, k, n - 1 - k);
    }

    // An empty or NULL list gives NULL, not an empty list.
    static Handle subset(Handle list, int64_t start, int64_t itemCount, const char *maker) {
        uint64_t n = count(list);
        if (n == 0)
            return nullptr;
        // Signed zero-based bounds, computed wide so that extreme arguments cannot overflow.
        __int128 first = static_cast<__int128>(start) - 1;
        // The zero-based inclusive end. __int128 is a GCC/Clang extension; in 64 bits, start +
        // itemCount could overflow.
        __int128 last = static_cast<__int128>(start) + itemCount - 2;
        // Clipped to the list. With 5 elements, start 0 and count 3 gives 0..1 (positions 1 and
        // 2). Start 4 and count 10 gives 3..4 (positions 4 and 5).
        if (first < 0)
            first = 0;
        if (last > static_cast<__int128>(n) - 1)
            last = static_cast<__int128>(n) - 1;
        // A count of 0 or less, or a start past the end, leaves nothing inside the list, so the
        // result is NULL.
        if (first > last)
            return nullptr;
        return makeFrom(list->first + static_cast<uint64_t>(first), static_cast<uint64_t>(last - first + 1), maker);
    }

    // Needs index < count. The removed element is copied out before the shift overwrites its slot.
    static void removeAt(Handle list, uint64_t index) {
        uint64_t n = count(list);
        T old = list->first[index];
        memmove(static_cast<void *>(list->first + index), list->first + index + 1, (n - index - 1) * sizeof(T));
        --list->last;
        // The element is released only after the list no longer holds it, so the release sees the
        // list already shrunk.
        Traits::release(old);
    }

    static void removeFirst(Handle list) {
        if (count(list))
            removeAt(list, 0);
    }

    static void removeLast(Handle list) {
        if (count(list))
            removeAt(list, count(list) - 1);
    }

    // Unlike reading, removal does not map out-of-range positions: 0 and positions past the end do
    // nothing.
    static void removeValue(Handle list, uint64_t position) {
        if (position >= 1 && position <= count(list))
            removeAt(list, position - 1);
    }

    // Taking from the end means no removeAt() call moves any bytes, and elements are released last
    // to first.
    static void removeAll(Handle list) {
        while (count(list) > 0)
            removeAt(list, count(list) - 1);
    }

    // A partial Fisher–Yates shuffle over a prefix of the list.
    static void shuffle(Handle list, double chaos) {
        uint64_t n = count(list);
        if (n == 0)
            return;
        // Negative or NaN chaos becomes 0, so the loop below runs zero times and the list is
        // unchanged.
        if (std::isnan(chaos) || chaos < 0)
            chaos = 0;
        if (chaos > 1)
            chaos = 1;
        // The number of positions to shuffle, rounded up. With 5 elements and chaos 0.5 the limit
        // is 2.5, so positions 1 to 3 are visited. Chaos 1 shuffles all of them.
        double limit = static_cast<double>(n) * chaos;
        for (uint64_t i = 0; static_cast<double>(i) < limit && i < n; ++i) {
            // Each visited slot i is swapped with one drawn from i to the end. Slots after the
            // limit still take part as swap partners.
            int64_t j = ZelInteger_random(static_cast<int64_t>(i), static_cast<int64_t>(n - 1));
            swapAt(list, i, static_cast<uint64_t>(j));
        }
    }

    // ---- Text forms ----

    static Handle makeFromJson(json_object *json, const char *maker) {
        // NULL JSON gives a NULL list.
        if (!json)
            return nullptr;
        Handle list = make(maker, "l");
        // JSON that is not an array gives a registered empty list.
        if (!list || !json_object_is_type(json, json_type_array))
            return list;
        size_t n = json_object_array_length(json);
        for (size_t i = 0; i < n; ++i)
            appendValue(list, Traits::makeFromJson(json_object_array_get_idx(json, i)), maker);
        return list;
    }

    static json_object *getJson(Handle list) {
        // A NULL list gives NULL JSON rather than an empty array.
        if (!list)
            return nullptr;
        json_object *array = json_object_new_array();
        uint64_t n = count(list);
        for (uint64_t i = 0; i < n; ++i)
            json_object_array_add(array, Traits::getJson(list->first[i]));
        return array;
    }

    // For a NULL list getJson() gives NULL, which the header documents as the text "null".
    static char *getString(Handle list) { return ZelValue_takeJsonString(getJson(list)); }

    // Only the ASCII space counts as blank, so tabs or newlines make a text non-blank. The empty
    // text is blank.
    static bool isBlank(const char *text) {
        for (; *text; ++text)
            if (*text != ' ')
                return false;
        return true;
    }

    // Example with elements whose summaries are "a", "" and "b": the result is "List containing 3
    // items: <ul>", then one <li> each for a, a non-breaking space and b, then "</ul>".
    static char *getSummary(Handle list) {
        uint64_t n = count(list);
        if (n == 0)
            return strdup("Empty list");
        std::string text = "List containing " + std::to_string(n) + " item" + (n == 1 ? "" : "s") + ": <ul>";
        size_t shown = 0;
        uint64_t k = 1;
        // The budget is checked before each element, so the element that pushes the total past 400
        // is still shown. With summaries of 300 characters, elements 1 and 2 are shown and the
        // loop stops at 3.
        for (; k <= n && k <= 20 && shown <= 400; ++k) {
            char *summary = Traits::getSummary(list->first[k - 1]);
            // A NULL summary is treated as empty text, so it shows as a blank item.
            const char *s = summary ? summary : "";
            if (isBlank(s) || ZelListBlankElement<Traits>::test(list->first[k - 1]))
                text += "\n<li>&nbsp;</li>";
            else
                text += std::string("\n<li>") + s + "</li>";
            shown += strlen(s);
            free(summary);
        }
        // k stopped at or below the count, meaning some elements were not shown. An ellipsis item
        // marks them.
        if (k <= n)
            text += "\n<li>\u2026</li>";
        text += "</ul>";
        return strdup(text.c_str());
    }

    // ---- Comparable instances ----

    static bool areEqual(Handle a, Handle b) {
        // The same pointer, including both NULL, is equal without comparing any elements.
        if (a == b)
            return true;
        if (!a || !b)
            return false;
        uint64_t n = count(a);
        if (n != count(b))
            return false;
        for (uint64_t i = 0; i < n; ++i)
            if (!Traits::areEqual(a->first[i], b->first[i]))
                return false;
        return true;
    }

    // If either list is NULL, the raw addresses decide. NULL comes before every list, a list is
    // never less than NULL, and two NULLs are not less than each other.
    static bool isLessThan(Handle a, Handle b) {
        if (!a || !b)
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        uint64_t na = count(a), nb = count(b);
        // Length decides first. A 2-element list is less than any 3-element list whatever their
        // elements.
        if (na != nb)
            return na < nb;
        for (uint64_t i = 0; i < na; ++i) {
            // After that the lists are compared element by element in order. Only the element
            // order is used, and lists whose elements are all mutually not-less compare equal.
            if (Traits::isLessThan(a->first[i], b->first[i]))
                return true;
            if (Traits::isLessThan(b->first[i], a->first[i]))
                return false;
        }
        return false;
    }

    /// Heapsort: every index it touches is bounded by the count, whatever the element order does (NaN reals and
    /// other orders that are not strict weak orders cannot drive it outside the list, unlike std::sort).
    static void siftDown(T *v, uint64_t root, uint64_t n) {
        // A max-heap sift: the root trades places with its larger child until it is no longer less
        // than that child. The children of root are 2root+1 and 2root+2, each checked against n.
        for (;;) {
            uint64_t child = 2 * root + 1;
            if (child >= n)
                return;
            if (child + 1 < n && Traits::isLessThan(v[child], v[child + 1]))
                ++child;
            if (!Traits::isLessThan(v[root], v[child]))
                return;
            T t = v[root];
            v[root] = v[child];
            v[child] = t;
            root = child;
        }
    }

    // In place and unstable: equal elements may change their relative order. 0 or 1 elements
    // returns at once.
    static void sort(Handle list) {
        uint64_t n = count(list);
        if (n < 2)
            return;
        T *v = list->first;
        // Builds the heap from the last parent down to 0. Writing it as i-- > 0 visits index 0
        // without wrapping the unsigned counter. With 5 elements it sifts indices 1 and 0.
        for (uint64_t i = n / 2; i-- > 0;)
            siftDown(v, i, n);
        // Each pass moves the current maximum to the end and sifts the rest, so the sorted tail
        // grows from the back.
        for (uint64_t end = n - 1; end > 0; --end) {
            T t = v[0];
            v[0] = v[end];
            v[end] = t;
            siftDown(v, 0, end);
        }
    }

    // Keeps the first occurrence of each value anywhere in the list, in the original order. [3, 1,
    // 3, 2, 1] gives [3, 1, 2]. Each element is compared with every kept element, so the cost is
    // quadratic.
    static Handle removeDuplicates(Handle list, const char *maker) {
        uint64_t n = count(list);
        if (n == 0)
            return nullptr;
        Handle kept = make(maker, "newList");
        if (!kept)
            return nullptr;
        for (uint64_t i = 0; i < n; ++i) {
            bool duplicate = false;
            uint64_t m = count(kept);
            for (uint64_t j = 0; j < m && !duplicate; ++j)
                duplicate = Traits::areEqual(list->first[i], kept->first[j]);
            if (!duplicate && reserve(kept, m + 1, maker)) {
                // Copied without retaining. The references are taken in one pass once the list is
                // complete.
                kept->first[m] = list->first[i];
                ++kept->last;
            }
        }
        // Each kept element gets one reference of its own. The source list keeps its own.
        uint64_t m = count(kept);
        for (uint64_t j = 0; j < m; ++j)
            Traits::retain(kept->first[j]);
        return kept;
    }
};

// ---- Stamping out one instance ----

#define ZEL_LIST_STRINGIFY2(x) #x
// The two levels let a macro argument expand before it is turned into a string literal.
#define ZEL_LIST_STRINGIFY(x) ZEL_LIST_STRINGIFY2(x)

/// The traits of instance T: element operations of type T, retention `Retention` (ZelListRetainNone,
/// ZelListRetainHeap, or a struct with retain/release/retains of its own, see ZEL_LIST_RETAIN_OWN).
#define ZEL_LIST_TRAITS(T, Retention)                                                                                  \
    struct ZelList_##T##_ : ZelListStorage<T> {};                                                                      \
    extern "C" void ZelListDestroy_##T(void *list);                                                                    \
    struct ZelListTraits_##T : Retention {                                                                             \
        using Element = T;                                                                                             \
        using Record = ZelList_##T##_;                                                                                 \
        static constexpr const char *typeName = #T;                                                                    \
        static constexpr const char *sourceFile = "build/type/list/ZelList_" #T;                                       \
        static void deallocate(void *list) { ZelListDestroy_##T(list); }                                               \
        static T makeFromJson(json_object *json) { return T##_makeFromJson(json); }                                    \
        static json_object *getJson(T value) { return T##_getJson(value); }                                            \
        static char *getSummary(T value) { return T##_getSummary(value); }                                             \
        static bool areEqual(T a, T b);                                                                                \
        static bool isLessThan(T a, T b);                                                                              \
    };                                                                                                                 \
    using ZelListImpl_##T = ZelListImpl<ZelListTraits_##T>;

/// Retention through the element type's own retain and release.
#define ZEL_LIST_RETAIN_OWN(T)                                                                                         \
    struct ZelListRetainOwn_##T {                                                                                      \
        static void retain(T value) { T##_retain(value); }                                                             \
        static void release(T value) { T##_release(value); }                                                           \
        static constexpr bool retains = true;                                                                          \
    };

/// For lists of texts (NUL-terminated strings): an empty, NULL or all-space text shows as blank in summaries.
#define ZEL_LIST_BLANK_WHEN_TEXT_IS_BLANK(T)                                                                           \
    template <> struct ZelListBlankElement<ZelListTraits_##T> {                                                        \
        static bool test(T text) { return !text || ZelListImpl_##T::isBlank(text); }                                   \
    };

/// The module metadata text of instance T.
#define ZEL_LIST_MODULE_DETAILS(T)                                                                                     \
    extern "C" {                                                                                                       \
    const char *ZelList_##T##__moduleDetails =                                                                         \
        "{ \"title\" : \"List of " #T " elements\", \"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : "  \
        "[ \"ZelInteger\", \"" #T "\" ] }";                                                                            \
    }

/// The entry points of every instance (expects ZEL_LIST_TRAITS(T, ...) before it).
#define ZEL_LIST_DEFINE(T)                                                                                             \
    ZEL_LIST_MODULE_DETAILS(T)                                                                                         \
    extern "C" {                                                                                                       \
    ZelList_##T ZelListCreate_##T(void) { return ZelListImpl_##T::make("ZelListCreate_" #T, "l"); }                    \
    ZelList_##T ZelListCreateWithCount_##T(uint64_t count, T value) {                                                  \
        return ZelListImpl_##T::createWithCount(count, value, "ZelListCreateWithCount_" #T);                           \
    }                                                                                                                  \
    ZelList_##T ZelListCopy_##T(ZelList_##T list) { return ZelListImpl_##T::copy(list, "ZelListCopy_" #T); }           \
    uint64_t ZelListGetCount_##T(ZelList_##T list) { return ZelListImpl_##T::count(list); }                            \
    T ZelListGetValue_##T(ZelList_##T list, uint64_t position) { return ZelListImpl_##T::getValue(list, position); }   \
    T *ZelListGetData_##T(ZelList_##T list) { return ZelListImpl_##T::getData(list); }                                 \
    void ZelListForeach_##T(ZelList_##T list, std::function<bool(T)> function) {                                       \
        if (function)                                                                                                  \
            ZelListImpl_##T::forEach(list, function);                                                                  \
    }                                                                                                                  \
    void ZelListSetValue_##T(ZelList_##T list, T value, uint64_t position, bool expand) {                              \
        ZelListImpl_##T::setValue(list, value, position, expand, "ZelListSetValue_" #T);                               \
    }                                                                                                                  \
    void ZelListInsertValue_##T(ZelList_##T list, T value, uint64_t position) {                                        \
        ZelListImpl_##T::insertValue(list, value, position, "ZelListInsertValue_" #T);                                 \
    }                                                                                                                  \
    void ZelListPrependValue_##T(ZelList_##T list, T value) {                                                          \
        ZelListImpl_##T::prependValue(list, value, "ZelListPrependValue_" #T);                                         \
    }                                                                                                                  \
    void ZelListAppendValue_##T(ZelList_##T list, T value) {                                                           \
        ZelListImpl_##T::appendValue(list, value, "ZelListAppendValue_" #T);                                           \
    }                                                                                                                  \
    void ZelListExchangeValues_##T(ZelList_##T list, uint64_t positionA, uint64_t positionB) {                         \
        ZelListImpl_##T::exchangeValues(list, positionA, positionB);                                                   \
    }                                                                                                                  \
    void ZelListReverse_##T(ZelList_##T list) { ZelListImpl_##T::reverse(list); }                                      \
    ZelList_##T ZelListSubset_##T(ZelList_##T list, int64_t startPosition, int64_t itemCount) {                        \
        return ZelListImpl_##T::subset(list, startPosition, itemCount, "ZelListSubset_" #T);                           \
    }                                                                                                                  \
    void ZelListRemoveFirstValue_##T(ZelList_##T list) { ZelListImpl_##T::removeFirst(list); }                         \
    void ZelListRemoveLastValue_##T(ZelList_##T list) { ZelListImpl_##T::removeLast(list); }                           \
    void ZelListRemoveValue_##T(ZelList_##T list, uint64_t position) { ZelListImpl_##T::removeValue(list, position); } \
    void ZelListRemoveAll_##T(ZelList_##T list) {                                                                      \
        if (list)                                                                                                      \
            ZelListImpl_##T::removeAll(list);                                                                          \
    }                                                                                                                  \
    void ZelListDestroy_##T(void *list) { ZelListImpl_##T::destroy(list); }                                            \
    void ZelList_##T##_retain(ZelList_##T list) { ZelRetain(list); }                                                   \
    void ZelList_##T##_release(ZelList_##T list) { ZelRelease(list); }                                                 \
    void ZelListShuffle_##T(ZelList_##T list, double chaos) { ZelListImpl_##T::shuffle(list, chaos); }                 \
    ZelList_##T ZelList_##T##_makeFromJson(json_object *json) {                                                        \
        return ZelListImpl_##T::makeFromJson(json, "ZelList_" #T "_makeFromJson");                                     \
    }                                                                                                                  \
    json_object *ZelList_##T##_getJson(ZelList_##T list) { return ZelListImpl_##T::getJson(list); }                    \
    char *ZelList_##T##_getSummary(ZelList_##T list) { return ZelListImpl_##T::getSummary(list); }                     \
    ZelList_##T ZelList_##T##_makeFromString(const char *text) {                                                       \
        return ZelValue_makeFromJsonText(text, ZelList_##T##_makeFromJson);                                            \
    }                                                                                                                  \
    char *ZelList_##T##_getString(ZelList_##T list) { return ZelListImpl_##T::getString(list); }                       \
    }

/// The comparable entry points (the element type offers T_areEqual and T_isLessThan).
#define ZEL_LIST_DEFINE_COMPARABLE(T)                                                                                  \
    bool ZelListTraits_##T::areEqual(T a, T b) { return T##_areEqual(a, b); }                                          \
    bool ZelListTraits_##T::isLessThan(T a, T b) { return T##_isLessThan(a, b); }                                      \
    extern "C" {                                                                                                       \
    void ZelListSort_##T(ZelList_##T list) { ZelListImpl_##T::sort(list); }                                            \
    ZelList_##T ZelListRemoveDuplicates_##T(ZelList_##T list) {                                                        \
        return ZelListImpl_##T::removeDuplicates(list, "ZelListRemoveDuplicates_" #T);                                 \
    }                                                                                                                  \
    bool ZelList_##T##_areEqual(ZelList_##T a, ZelList_##T b) { return ZelListImpl_##T::areEqual(a, b); }              \
    bool ZelList_##T##_isLessThan(ZelList_##T a, ZelList_##T b) { return ZelListImpl_##T::isLessThan(a, b); }          \
    }

/// The inter-process entry points (image lists).
#define ZEL_LIST_DEFINE_INTERPROCESS(T)                                                                                \
    extern "C" {                                                                                                       \
    json_object *ZelList_##T##_getInterprocessJson(ZelList_##T list) {                                                 \
        json_object *array = json_object_new_array();                                                                  \
        uint64_t n = ZelListImpl_##T::count(list);                                                                     \
        for (uint64_t i = 0; i < n; ++i)                                                                               \
            json_object_array_add(array, T##_getInterprocessJson(list->first[i]));                                     \
        return array;                                                                                                  \
    }                                                                                                                  \
    char *ZelList_##T##_getInterprocessString(ZelList_##T list) {                                                      \
        return ZelValue_takeJsonString(ZelList_##T##_getInterprocessJson(list));                                       \
    }                                                                                                                  \
    }
