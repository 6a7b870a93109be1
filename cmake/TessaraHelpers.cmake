# tessara_glob(VAR dir...): every .cpp below the given folders, re-globbed when files appear.
function(tessara_glob var)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# tessara_test(folder libs...): one GoogleTest program per tests/<folder>, run through CTest.
function(tessara_test folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources})
  target_include_directories(test_${folder} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${folder} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_compile_definitions(test_${folder} PRIVATE
    TESSARA_RESOURCES_DIR="${TESSARA_RESOURCES_OUT}"
    TESSARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(test_${folder} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy" TIMEOUT 300)
endfunction()

# tessara_pack_spec(SPECPACK DEPENDS): packs content/ and the settings into the packaged spec
# resources (LocalSpec.txt, TableVersions.txt) with SPECPACK, a target or a program path, before the
# resources are used; DEPENDS is what the packing waits for besides its inputs. Sets
# TESSARA_SPEC_OUTPUTS.
function(tessara_pack_spec specpack depends)
  file(GLOB SPEC_TABLE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/tables/*.json)
  file(GLOB SPEC_LEVEL_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/levels/*.json)
  set(outputs ${TESSARA_RESOURCES_OUT}/LocalSpec.txt ${TESSARA_RESOURCES_OUT}/TableVersions.txt)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSARA_RESOURCES_OUT}
    COMMAND ${specpack}
            --tables ${PROJECT_SOURCE_DIR}/content/tables
            --levels ${PROJECT_SOURCE_DIR}/content/levels
            --settings ${PROJECT_SOURCE_DIR}/resources/settings.json
            --out ${TESSARA_RESOURCES_OUT}
    DEPENDS ${depends} ${SPEC_TABLE_FILES} ${SPEC_LEVEL_FILES} ${PROJECT_SOURCE_DIR}/resources/settings.json
    COMMENT "Packing the spec tables"
    VERBATIM)
  add_custom_target(tessara_spec_tables DEPENDS ${outputs})
  add_dependencies(tessara_resources tessara_spec_tables)
  set(TESSARA_SPEC_OUTPUTS ${outputs} PARENT_SCOPE)
endfunction()
