# Helpers shared by every folder's CMakeLists.txt.

function(zel_add_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(NOT IS_ABSOLUTE "${dir}")
            set(dir "${CMAKE_SOURCE_DIR}/${dir}")
        endif()
        if(EXISTS "${dir}/CMakeLists.txt")
            add_subdirectory("${dir}")
        endif()
    endforeach()
endfunction()

# A runtime library of the bundle (libZelHeap, libZelApp ...): shared, placed in the framework's Modules folder.
function(zel_add_runtime_library name)
    add_library(${name} SHARED ${ARGN})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ZEL_MODULES_DIR}")
endfunction()

# A module family linked into the executable (value types, libraries, node sets): static, position independent.
function(zel_add_module_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
endfunction()

# zel_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [ENV <VAR=value...>])
# One GoogleTest program, registered with CTest as one test.
function(zel_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set(props TIMEOUT 300)
    if(T_LABELS)
        list(APPEND props LABELS "${T_LABELS}")
    endif()
    if(T_ENV)
        list(APPEND props ENVIRONMENT "${T_ENV}")
    endif()
    set_tests_properties(${name} PROPERTIES ${props})
endfunction()
