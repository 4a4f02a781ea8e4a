;;; 50vorn-mode.el --- Start-up of vorn-mode, from Debian's site-start.d  -*- lexical-binding: t; -*-
;; Emacs loads this at start-up from /etc/emacs/site-start.d, so that a .vorn file (or a script
;; whose #! line runs vorn) opens in vorn-mode, and M-x eglot there starts vorn-ls, with nothing
;; in the user's init file. The mode is loaded only when first used. Once the package is
;; removed, this file (which it leaves as configuration) finds no mode and does nothing.

(when (locate-library "vorn-mode")
  (autoload 'vorn-mode "vorn-mode" "Major mode for vorn programs." t)
  (add-to-list 'auto-mode-alist '("\\.vorn\\'" . vorn-mode))
  (add-to-list 'interpreter-mode-alist '("vorn" . vorn-mode))
  ;; vorn-mode registers vorn-ls with eglot when it is loaded; this registers it should eglot
  ;; come first.
  (with-eval-after-load 'eglot
    (unless (assq 'vorn-mode eglot-server-programs)
      (add-to-list 'eglot-server-programs '(vorn-mode "vorn-ls")))))

;;; 50vorn-mode.el ends here
