# The host boundary of the EuroScope plug-in and of the simulator's host library: sources
# compiled by clang in the Microsoft C++ ABI (i686-pc-windows-msvc), freestanding (our
# declaration only; no exceptions, RTTI, stack cookies or default libraries), then linked
# with the mingw-w64 objects by lld (tools/lld-link.sh).
find_program(TAVRIN_CLANGXX clang++ REQUIRED)
find_program(TAVRIN_DLLTOOL llvm-dlltool REQUIRED)
set(TAVRIN_MSVC_FLAGS --target=i686-pc-windows-msvc -std=c++20 -O2 -ffreestanding -nostdinc++
  -fno-exceptions -fno-rtti -fno-stack-protector -Xclang -fno-dllexport-inlines
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
  -Wold-style-cast)
if(TAVRIN_WERROR)
  list(APPEND TAVRIN_MSVC_FLAGS -Werror)
endif()

# tavrin_msvc_objects(OUT_VAR DEFINES defs... INCLUDES dirs... SOURCES files...)
# The objects of SOURCES and of the little runtime every such DLL needs (MsvcRuntime.cpp).
function(tavrin_msvc_objects out)
  cmake_parse_arguments(ARG "" "" "DEFINES;INCLUDES;SOURCES" ${ARGN})
  set(flags ${TAVRIN_MSVC_FLAGS})
  foreach(d ${ARG_DEFINES})
    list(APPEND flags -D${d})
  endforeach()
  foreach(i ${ARG_INCLUDES})
    list(APPEND flags -I${i})
  endforeach()
  set(objects)
  foreach(src ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/platform/euroscope/MsvcRuntime.cpp)
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(path ${src} ABSOLUTE)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/msvc/${out}/${name}.obj)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/msvc/${out}
      COMMAND ${TAVRIN_CLANGXX} ${flags} -MD -MF ${obj}.d -c ${path} -o ${obj}
      DEPFILE ${obj}.d
      DEPENDS ${path}
      COMMENT "Microsoft ABI: ${name}.cpp"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set_source_files_properties(${objects} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# Links `target` with clang and lld instead of g++ and GNU ld.
function(tavrin_lld_link target)
  set_target_properties(${target} PROPERTIES CXX_LINKER_LAUNCHER ${CMAKE_SOURCE_DIR}/tools/lld-link.sh)
endfunction()
