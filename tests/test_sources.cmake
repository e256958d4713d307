# The unit tests' sources, by layer, for the Linux build (tests/) and the
# Windows leg (tests/windows). Paths are relative to tests/.
set(vorize_testing_srcs testing/fake_platform.cc)
set(vorize_test_layers util platform config store parse driver)
set(vorize_tests_util util/coding_test.cc util/date_test.cc util/text_test.cc)
set(vorize_tests_platform platform/profile_posix_test.cc
                          platform/today_test.cc)
set(vorize_tests_config config/config_view_test.cc config/driver_config_test.cc
                        config/ini_file_test.cc)
set(vorize_tests_store store/atomic_file_test.cc store/conversion_table_test.cc
                       store/pending_store_test.cc store/store_events_test.cc
                       store/store_reference_test.cc)
set(vorize_tests_parse parse/call_merge_test.cc parse/call_record_test.cc
                       parse/decoders_test.cc parse/line_parser_test.cc)
set(vorize_tests_driver driver/entry_points_test.cc driver/events_test.cc
                        driver/exception_guard_test.cc
                        driver/save_marker_test.cc)
