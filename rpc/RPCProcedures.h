// The remote procedures an RPC connection wraps, as X-macro lists:
// X(stub, argument type, result type, result XDR routine, result size).
// The called-once list excludes the security-server request, whose wrapper
// differs (it runs with its own time-out).
#ifndef RPC_RPCPROCEDURES_H
#define RPC_RPCPROCEDURES_H

// A user defines a five-parameter macro and passes its name as X; each row then expands through it
// with nothing in between, so that macro must supply its own semicolons or commas. The types are
// looked up where the list is expanded, not here, so their declarations must come first there. An
// argument type of void marks a procedure without an argument: it works as void* but not as a
// variable. Every row but the last ends in a backslash, and a // comment inside the list would
// swallow the rows after it. Moving a row to the other list changes whether its call is repeated.
#define ORV_RPC_CALLED_ONCE(X)                                                              \
    X(rauthenticate_1, remapi_text, auth_res, xdr_auth_res, sizeof(auth_res))               \
    X(rauthenticatesec_1, mps_req_arg, mps_result, xdr_mps_result, sizeof(mps_result))      \
    X(revnt_svr_create_1, socketAddrStruct, rapi_res, xdr_rapi_res, sizeof(rapi_res))       \
    X(revnt_svr_delete_1, socketAddrStruct, rapi_res, xdr_rapi_res, sizeof(rapi_res))       \
    X(hba_mgmt_1, hba_mgmt_req_t, hba_mgmt_result, xdr_hba_mgmt_result, sizeof(hba_mgmt_result)) \
    X(rcfg_enable_1, remapi_text, rapi_res, xdr_rapi_res, sizeof(rapi_res))                 \
    X(rcfg_disable_1, void, rapi_res, xdr_rapi_res, sizeof(rapi_res))                       \
    X(rcfg_save_1, void, rapi_res, xdr_rapi_res, sizeof(rapi_res))                          \
    X(rgroup_trans_commit_1, void, rapi_res, xdr_rapi_res, sizeof(rapi_res))

// A repeated call can reach the switch twice, because a lost answer does not tell whether the
// first try was carried out; weigh that before adding a row. The result size stands apart from the
// result type because they can differ: rfabric_name_1 and rswitch_name_1 give u_char, the element
// type, while the routine fills sizeof(pwwn_t) bytes, so sizeof(u_char), which is 1, would be too
// small. The XDR routine must match the result record, as a cast to xdrproc_t hides a mismatch
// from the compiler. Keep a stub in one list only, or code generating functions from both defines
// it twice.
#define ORV_RPC_RETRIED(X)                                                                  \
    X(rfabric_name_1, void, u_char, xdr_pwwn_t, sizeof(pwwn_t))                             \
    X(rswitch_name_1, void, u_char, xdr_pwwn_t, sizeof(pwwn_t))                             \
    X(rswitch_sfversion_1, u_char, sfversion_res, xdr_sfversion_res, sizeof(sfversion_res)) \
    X(rgroup_create_1, rgroup_info, rapi_res, xdr_rapi_res, sizeof(rapi_res))               \
    X(rgroup_add_1, rgroup_info, rapi_res, xdr_rapi_res, sizeof(rapi_res))                  \
    X(rgroup_remove_1, rgroup_info, rapi_res, xdr_rapi_res, sizeof(rapi_res))               \
    X(rgroup_delete_1, rgroup_info, rapi_res, xdr_rapi_res, sizeof(rapi_res))               \
    X(rgroup_exists_1, rgroup_info, rapi_res, xdr_rapi_res, sizeof(rapi_res))               \
    X(rgroup_list_1, int, rapi_listret, xdr_rapi_listret, sizeof(rapi_listret))             \
    X(rgroup_list_members_1, rgroup_info, rapi_listret, xdr_rapi_listret, sizeof(rapi_listret)) \
    X(rcfg_clear_1, void, rapi_res, xdr_rapi_res, sizeof(rapi_res))                         \
    X(rgroup_type_1, remapi_text, zobj_type_ret, xdr_zobj_type_ret, sizeof(zobj_type_ret))  \
    X(rgetcurrent_cfg_1, void, EnCfg_Name_ret, xdr_EnCfg_Name_ret, sizeof(EnCfg_Name_ret))  \
    X(rgroup_trans_start_1, void, rapi_res, xdr_rapi_res, sizeof(rapi_res))                 \
    X(rgroup_trans_end_1, void, rapi_res, xdr_rapi_res, sizeof(rapi_res))                   \
    X(rgroup_trans_validate_1, void, zobj_validate_ret, xdr_zobj_validate_ret, sizeof(zobj_validate_ret)) \
    X(rgetcurrent_cfg_cont_1, void, EnCfg_Name_ret, xdr_EnCfg_Name_ret, sizeof(EnCfg_Name_ret)) \
    X(rzone_info_1, zone_info_req, zone_info_rep, xdr_zone_info_rep, sizeof(zone_info_rep)) \
    X(rgroup_active_type_1, remapi_text, zobj_type_ret, xdr_zobj_type_ret, sizeof(zobj_type_ret)) \
    X(rgroup_create_nolimit_1, rgroup_info_nolimit, rapi_res, xdr_rapi_res, sizeof(rapi_res)) \
    X(rgroup_add_nolimit_1, rgroup_info_nolimit, rapi_res, xdr_rapi_res, sizeof(rapi_res))  \
    X(rgroup_remove_nolimit_1, rgroup_info_nolimit, rapi_res, xdr_rapi_res, sizeof(rapi_res)) \
    X(rgroup_delete_nolimit_1, rgroup_info_nolimit, rapi_res, xdr_rapi_res, sizeof(rapi_res)) \
    X(rgroup_exists_nolimit_1, rgroup_info_nolimit, rapi_res, xdr_rapi_res, sizeof(rapi_res)) \
    X(rgroup_list_members_nolimit_1, rgroup_info_nolimit, rapi_listret, xdr_rapi_listret, sizeof(rapi_listret)) \
    X(rcfg_size_1, void, cfg_size_result, xdr_cfg_size_result, sizeof(cfg_size_result))     \
    X(rget_zonedb_dump_1, void, zonedb_dump_ret, xdr_zonedb_dump_ret, sizeof(zonedb_dump_ret)) \
    X(rget_zonedb_checksum_1, int, zonedb_checksum_ret, xdr_zonedb_checksum_ret, sizeof(zonedb_checksum_ret)) \
    X(rmgmt_svr_request_1, ms_req_arg, ms_result, xdr_ms_result, sizeof(ms_result))         \
    X(rmgmt_svr_request2_1, ms2_req_arg, ms2_result, xdr_ms2_result, sizeof(ms2_result))    \
    X(ns_svr_request_1, ns_req_arg, ns_result, xdr_ns_result, sizeof(ns_result))            \
    X(kvr_gpmc_see_1, kvr_gpmc_byhandle_req_t, kvr_gpmc_see_res_t, xdr_kvr_gpmc_see_res_t, sizeof(kvr_gpmc_see_res_t)) \
    X(kvr_gpmc_dee_1, kvr_gpmc_byhandle_req_t, kvr_gpmc_dee_res_t, xdr_kvr_gpmc_dee_res_t, sizeof(kvr_gpmc_dee_res_t)) \
    X(kvr_gpmc_ff_1, kvr_gpmc_byhandle_req_t, kvr_gpmc_ff_res_t, xdr_kvr_gpmc_ff_res_t, sizeof(kvr_gpmc_ff_res_t)) \
    X(kvr_gpmc_bytype_1, kvr_gpmc_bytype_req_t, kvr_gpmc_bytype_res_t, xdr_kvr_gpmc_bytype_res_t, sizeof(kvr_gpmc_bytype_res_t)) \
    X(kvr_kvrc_1, kvr_kvrc_req_t, kvr_kvrc_res_t, xdr_kvr_kvrc_res_t, sizeof(kvr_kvrc_res_t)) \
    X(kvr_dpmh_1, kvr_dpmh_req_t, kvr_dpmh_res_t, xdr_kvr_dpmh_res_t, sizeof(kvr_dpmh_res_t)) \
    X(log_get_1, log_get_req_t, log_get_res_t, xdr_log_get_res_t, sizeof(log_get_res_t))    \
    X(rtrap_svr_request_1, rtrap_req_arg, rtrap_result, xdr_rtrap_result, sizeof(rtrap_result)) \
    X(rplatsetinfo_1, ms_splatinfo_req, ms_result, xdr_ms_result, sizeof(ms_result))        \
    X(rfdmiinfo_1, fdmi_request, fdmi_result, xdr_fdmi_result, sizeof(fdmi_result))        \
    X(diag_svc_request_1, diag_request, diag_result, xdr_diag_result, sizeof(diag_result))  \
    X(renable_arr_1, arrEnable_t, int, xdr_int, sizeof(int))                                \
    X(ie_list_1, void, ie_list_result, xdr_ie_list_result, sizeof(ie_list_result))          \
    X(route_info_1, void, route_info_result_t, xdr_route_info_result_t, sizeof(route_info_result_t)) \
    X(fabric_stability_1, void, fabric_stability_result_t, xdr_fabric_stability_result_t, sizeof(fabric_stability_result_t)) \
    X(ficon_rnid_info_1, ficon_req_t, rnid_result_t, xdr_rnid_result_t, sizeof(rnid_result_t)) \
    X(ficon_lirr_info_1, ficon_req_t, lirr_result_t, xdr_lirr_result_t, sizeof(lirr_result_t)) \
    X(ficon_rlir_info_1, ficon_req_t, rlir_result_t, xdr_rlir_result_t, sizeof(rlir_result_t)) \
    X(ficon_feature_info_1, ficon_feature_req_t, ficon_feature_result_t, xdr_ficon_feature_result_t, sizeof(ficon_feature_result_t)) \
    X(ficon_switch_rnid_info_1, ficon_req_t, switch_rnid_result_t, xdr_switch_rnid_result_t, sizeof(switch_rnid_result_t)) \
    X(ficon_port_swap_info_1, ficon_req_t, swapped_port_result_t, xdr_swapped_port_result_t, sizeof(swapped_port_result_t))

#endif
