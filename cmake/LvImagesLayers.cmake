# The library's folders as layers: each folder is an object library compiled
# into the one shared library LvImages, and each sees only its own folder and
# the folders below it. Headers are written "folder/x_p.h"; a layer's include
# path is a directory of the build tree that holds symbolic links to the
# folders it may reach and to no other, so an include that runs upward or
# across finds nothing and fails to compile.

set(LVIMAGES_LAYERS_DIR ${PROJECT_BINARY_DIR}/layers)

# The folders a layer reaches: itself and everything below the folders it
# names. A folder that is no layer of this library (host/) reaches itself.
function(lvimages_layer_reach folder out)
    get_property(reach GLOBAL PROPERTY LVIMAGES_REACH_${folder})
    if(NOT reach)
        set(reach ${folder})
    endif()
    set(${out} ${reach} PARENT_SCOPE)
endfunction()

# lvimages_layer(FOLDER BELOW lower... SOURCES files...): the object library
# lv_FOLDER, built in FOLDER's own CMakeLists.txt (so that the folder's source
# file properties apply), linked after the layers it stands on.
function(lvimages_layer folder)
    cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "BELOW;SOURCES")
    set(reach ${folder})
    foreach(lower ${layer_BELOW})
        lvimages_layer_reach(${lower} lower_reach)
        list(APPEND reach ${lower_reach})
    endforeach()
    list(REMOVE_DUPLICATES reach)
    set_property(GLOBAL PROPERTY LVIMAGES_REACH_${folder} ${reach})
    set_property(GLOBAL APPEND PROPERTY LVIMAGES_LAYERS ${folder})

    set(view ${LVIMAGES_LAYERS_DIR}/${folder})
    file(REMOVE_RECURSE ${view})
    file(MAKE_DIRECTORY ${view})
    foreach(reached ${reach})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${reached} ${view}/${reached} SYMBOLIC)
    endforeach()

    add_library(lv_${folder} OBJECT ${layer_SOURCES})
    target_include_directories(lv_${folder} PRIVATE ${view})
    target_link_libraries(lv_${folder} PUBLIC lvimages_build)
    # The Qt and standard headers are compiled once, in the first layer, for
    # every layer: parsing them was most of the library's build.
    get_property(pch_owner GLOBAL PROPERTY LVIMAGES_PCH_OWNER)
    if(pch_owner)
        target_precompile_headers(lv_${folder} REUSE_FROM ${pch_owner})
    else()
        target_precompile_headers(lv_${folder} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/librarypch.h)
        set_property(GLOBAL PROPERTY LVIMAGES_PCH_OWNER lv_${folder})
    endif()
    foreach(lower ${layer_BELOW})
        if(TARGET lv_${lower})
            target_link_libraries(lv_${folder} PUBLIC lv_${lower})
        endif()
    endforeach()
    # Only the objects of directly linked object libraries go into a target.
    target_link_libraries(LvImages PRIVATE lv_${folder})
endfunction()

# One private header of folder to include from a probe, or a source file of a
# folder that has no header: what is tested is whether the folder is reached.
function(lvimages_layer_header folder out)
    file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*_p.h)
    if(NOT headers)
        file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    endif()
    list(SORT headers)
    list(GET headers 0 header)
    set(${out} ${header} PARENT_SCOPE)
endfunction()

# For every layer and every library folder it must not reach, a test that
# compiles a probe with the layer's include path: the probe first checks that
# the layer reaches its own folder and those below, then includes a header of
# the forbidden folder. The test passes only on the compiler's report that
# exactly that header was not found.
function(lvimages_add_layer_checks)
    get_property(layers GLOBAL PROPERTY LVIMAGES_LAYERS)
    foreach(layer ${layers})
        lvimages_layer_reach(${layer} reach)
        set(reachable "")
        foreach(reached ${reach})
            lvimages_layer_header(${reached} header)
            string(APPEND reachable
                "#if !__has_include(\"${header}\")\n#error ${header} is out of reach\n#endif\n")
        endforeach()
        foreach(other ${layers})
            if(other IN_LIST reach)
                continue()
            endif()
            lvimages_layer_header(${other} forbidden)
            set(probe layercheck_${layer}_${other})
            file(GENERATE OUTPUT ${LVIMAGES_LAYERS_DIR}/checks/${probe}.cpp
                CONTENT "// ${layer}/ must not reach ${other}/.\n${reachable}#include \"${forbidden}\"\n")
            add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${LVIMAGES_LAYERS_DIR}/checks/${probe}.cpp)
            target_include_directories(${probe} PRIVATE ${LVIMAGES_LAYERS_DIR}/${layer})
            target_link_libraries(${probe} PRIVATE lv_${layer})
            add_test(NAME layers.${layer}_cannot_include_${other}
                COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target ${probe})
            string(REPLACE "." "\\." pattern ${forbidden})
            set_tests_properties(layers.${layer}_cannot_include_${other} PROPERTIES
                PASS_REGULAR_EXPRESSION "${pattern}: No such file|'${pattern}' file not found"
                # One build of this tree at a time.
                RESOURCE_LOCK lvimages_build_tree)
        endforeach()
    endforeach()
endfunction()
