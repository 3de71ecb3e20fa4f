; The setup's and the uninstaller's own texts, in Vietnamese. NSIS's Vietnamese language file
; gives the texts of the standard pages.

LangString QlmSectionProgram ${LANG_VIETNAMESE} "${PRODUCT} (bắt buộc)"
LangString QlmSectionDesktop ${LANG_VIETNAMESE} "Lối tắt trên màn hình nền"
LangString QlmDescProgram ${LANG_VIETNAMESE} "Launcher ${PRODUCT}, trình chơi trò chơi và lối tắt trong menu Start."
LangString QlmDescDesktop ${LANG_VIETNAMESE} "Thêm biểu tượng ${PRODUCT} ra màn hình nền."
LangString QlmRunNow ${LANG_VIETNAMESE} "Mở ${PRODUCT} ngay"
LangString QlmStillRunning ${LANG_VIETNAMESE} "${PRODUCT} đang chạy từ thư mục cài đặt (launcher hoặc trò chơi).$\r$\n$\r$\nHãy đóng launcher và thoát trò chơi rồi bấm Retry (Thử lại) để tiếp tục, hoặc bấm Cancel (Hủy) để dừng. Trò chơi đang chơi dở sẽ không bị đóng."
LangString QlmStopped ${LANG_VIETNAMESE} "Đã dừng vì ${PRODUCT} vẫn đang chạy."

LangString QlmUnSectionProgram ${LANG_VIETNAMESE} "${PRODUCT} (bắt buộc)"
LangString QlmUnSectionSettings ${LANG_VIETNAMESE} "Xóa cả cài đặt và nhật ký trò chơi"
LangString QlmUnDescProgram ${LANG_VIETNAMESE} "Gỡ launcher, trình chơi và các lối tắt. Tệp bạn tự thêm vào thư mục vẫn được giữ."
LangString QlmUnDescSettings ${LANG_VIETNAMESE} "Xóa thư mục %APPDATA%\${PRODUCT} (tài khoản đã nhớ, lựa chọn chơi, ruffle.log) và dữ liệu trình duyệt của launcher. Không chọn thì giữ lại để lần cài sau dùng tiếp."
